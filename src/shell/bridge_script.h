/*
 * Holds the script that gives the page `window.__QUESK__`. Commands go out as a POST to "/ipc/"
 * plus the name and come back as JSON, while events arrive through one EventSource on "/events".
 * Both ways meet in the callback map: `listen` registers a handler as a number, and `deliver`
 * looks that number up again for each message. The first listener for an event name adds one
 * handler to the stream, which stays there after unlistening.
 */
#pragma once
// The script the shell places in the page before the bundle: the page's only
// way to the native side (commands, callbacks, events, file addresses).

#include <string_view>

namespace quesk::shell {

// The page has to load this before any code that reads `window.__QUESK__`.
inline constexpr std::string_view bridge_path = "/bridge.js";

// A second run returns at once, so callback numbers already handed out stay valid. `invoke` throws
// plain strings, either its own sentence or the body of a failed answer, and a successful body
// must be JSON, so a command without a result still has to send null. The text must not contain
// the raw string's closing sequence.
inline constexpr std::string_view bridge_script = R"js((() => {
  "use strict";
  if (window.__QUESK__) return;

  const callbacks = new Map();
  let nextCallback = 1;
  const transformCallback = (callback, once = false) => {
    const id = nextCallback++;
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  };
  const unregisterCallback = (id) => callbacks.delete(id);

  // One event stream serves every listener; it opens with the first one.
  const listeners = new Map();  // event name -> Map(listener id -> callback id)
  let stream = null;
  let nextListener = 1;
  const deliver = (event, message) => {
    let payload;
    try {
      payload = JSON.parse(message.data);
    } catch {
      return;
    }
    for (const [id, handler] of listeners.get(event) || []) callbacks.get(handler)?.({ event, id, payload });
  };
  const listenersOf = (event) => {
    if (!stream) stream = new EventSource("/events");
    if (!listeners.has(event)) {
      listeners.set(event, new Map());
      stream.addEventListener(event, (message) => deliver(event, message));
    }
    return listeners.get(event);
  };

  // Event listening lives in the page, so these two never leave it.
  const local = {
    "plugin:event|listen": ({ event, handler }) => {
      const id = nextListener++;
      listenersOf(event).set(id, handler);
      return id;
    },
    "plugin:event|unlisten": ({ event, eventId }) => {
      listeners.get(event)?.delete(eventId);
      return null;
    },
  };

  const invoke = async (name, args = {}) => {
    if (Object.hasOwn(local, name)) return local[name](args);
    let response;
    try {
      response = await fetch("/ipc/" + encodeURIComponent(name), {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
    } catch {
      throw "QueskCut is not answering. Close it and open it again.";
    }
    const text = await response.text();
    if (response.ok) return JSON.parse(text);
    throw text;
  };

  const listen = async (event, handler) => {
    const callback = transformCallback(handler);
    const eventId = await invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: callback });
    return async () => {
      unregisterCallback(callback);
      await invoke("plugin:event|unlisten", { event, eventId });
    };
  };

  const convertFileSrc = (path) => "/asset/" + encodeURIComponent(path);

  window.__QUESK__ = Object.freeze({
    invoke,
    transformCallback,
    registerCallback: transformCallback,
    unregisterCallback,
    listen,
    convertFileSrc,
  });
})();
)js";

}  // namespace quesk::shell
