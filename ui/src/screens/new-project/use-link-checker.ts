import { useEffect, useEffectEvent, useRef, useState } from "react";
import { inspectLink } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { LinkInfo } from "@/lib/bridge/types";
import { capitalise } from "@/lib/format";
import { isNetworkSentence, isUnreachable, normalizeLink } from "./link-source";

export type LinkStage = "idle" | "typing" | "checking" | "valid" | "invalid" | "unreachable";

const TYPED_DELAY_MS = 600;
const PASTED_DELAY_MS = 350;

/**
 * The link field of a new project: a link is checked a moment after the last
 * edit (sooner after a paste), or at once on Enter or Retry; only the answer
 * to the latest check counts.
 */
export function useLinkChecker({
  initial = "",
  onListing,
  onCleared,
}: {
  /** A link kept from before, checked once when the field opens. */
  initial?: string;
  onListing: (listing: LinkInfo, link: string) => void;
  onCleared: () => void;
}) {
  const [text, setText] = useState(initial);
  const [stage, setStage] = useState<LinkStage>("idle");
  const [listing, setListing] = useState<LinkInfo | null>(null);
  const [reason, setReason] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const sequence = useRef(0);
  const lastFound = useRef<string | null>(null);
  // The screen's handlers as of its last render, for answers that come later.
  const latest = useRef({ onListing, onCleared });
  useEffect(() => {
    latest.current = { onListing, onCleared };
  });

  const cancelPending = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => cancelPending, []);

  const check = async (typed: string) => {
    cancelPending();
    const link = normalizeLink(typed);
    if (link === null) {
      sequence.current += 1;
      setStage(typed.trim() === "" ? "idle" : "invalid");
      setReason(typed.trim() === "" ? null : "This link couldn't be recognised");
      return;
    }
    if (link !== typed) setText(link);
    if (link === lastFound.current && listing !== null) {
      setStage("valid");
      return;
    }
    const asked = ++sequence.current;
    setStage("checking");
    setReason(null);
    try {
      const answer = await inspectLink(link);
      if (asked !== sequence.current) return;
      lastFound.current = link;
      setListing(answer);
      setStage("valid");
      latest.current.onListing(answer, link);
    } catch (failure) {
      if (asked !== sequence.current) return;
      const error = errorText(failure);
      const unreachable = isUnreachable(error);
      setStage(unreachable ? "unreachable" : "invalid");
      if (!unreachable) setReason(capitalise(error));
      else setReason(isNetworkSentence(error) ? error : "Couldn't check this link right now.");
    }
  };

  const checkKept = useEffectEvent(() => void check(initial));
  useEffect(() => {
    if (initial.trim() === "") return;
    const kept = setTimeout(checkKept, 0);
    return () => clearTimeout(kept);
  }, [initial]);

  const edit = (value: string, pasted = false) => {
    cancelPending();
    sequence.current += 1;
    setText(value);
    setListing(null);
    setReason(null);
    lastFound.current = null;
    latest.current.onCleared();
    if (value.trim() === "") {
      setStage("idle");
      return;
    }
    setStage("typing");
    timer.current = setTimeout(() => void check(value), pasted ? PASTED_DELAY_MS : TYPED_DELAY_MS);
  };

  return { text, stage, listing, reason, edit, checkNow: () => void check(text), clear: () => edit("") };
}
