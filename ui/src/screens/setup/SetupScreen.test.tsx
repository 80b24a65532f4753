import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { SETUP_MODELS as MODELS, readinessReport as report } from "@/test/records";
import { CONFIRM_UPDATE, SetupScreen } from "./SetupScreen";

/** A promise the test settles. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

function show(answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  const fake = installFakeBridge({ "plugin:app|version": () => "1.0.4", ...answers });
  const onBrowse = vi.fn();
  const onUpdateInstalled = vi.fn();
  const view = render(<SetupScreen onBrowse={onBrowse} onUpdateInstalled={onUpdateInstalled} />);
  return { fake, onBrowse, onUpdateInstalled, view };
}

const step = () => screen.getByRole("button", { name: /components/i });
const updateButton = () => screen.getByRole("button", { name: /update/i });

afterEach(() => vi.restoreAllMocks());

describe("the setup screen", () => {
  it("offers the check again after a failed first query, then the installation", async () => {
    let fails = true;
    show({
      offline_setup_status: () => {
        if (fails) throw "The readiness report could not be gathered.";
        return report(false);
      },
    });
    expect(await screen.findByText("The readiness report could not be gathered.")).toBeInTheDocument();
    expect(step()).toHaveTextContent("Check components again");
    expect(step()).toBeEnabled();
    fails = false;
    await act(async () => fireEvent.click(step()));
    expect(step()).toHaveTextContent("Install components");
    expect(screen.queryByText("The readiness report could not be gathered.")).not.toBeInTheDocument();
    expect(screen.getByText("Version 1.0.4")).toBeInTheDocument();
  });

  it("installs once however often it is clicked, with the bar and the status line, then asks again", async () => {
    const installing = deferred<null>();
    let ready = false;
    const { fake, onBrowse } = show({
      offline_setup_status: () => report(ready),
      offline_install_models: () => installing.promise,
    });
    await act(async () => undefined);
    expect(screen.queryByRole("button", { name: "Continue" })).not.toBeInTheDocument();
    await act(async () => fireEvent.click(step()));
    await act(async () => fireEvent.click(step()));
    expect(fake.callsOf("offline_install_models")).toHaveLength(1);
    expect(step()).toHaveTextContent("Downloading components…");
    expect(step()).toBeDisabled();
    expect(updateButton()).toBeDisabled();
    expect(screen.getByRole("progressbar", { name: "Downloading components" })).toHaveAttribute("aria-valuetext", "Working");

    await act(async () => fake.emit("offline:download", { bytes: 512 * 1024, model: MODELS[1], total: 1024 * 1024 }));
    // Half of the second of four: the bar stands where the line says.
    expect(screen.getByRole("progressbar", { name: "Downloading components" })).toHaveAttribute("aria-valuenow", "38");
    expect(screen.getByText("Downloading 2 of 4 · 512.0 KB of 1.0 MB")).toBeInTheDocument();

    ready = true;
    await act(async () => installing.resolve(null));
    expect(step()).toHaveTextContent("Components verified");
    expect(step()).toBeDisabled();
    expect(screen.queryByRole("progressbar")).not.toBeInTheDocument();
    expect(fake.callsOf("offline_setup_status")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    expect(onBrowse).toHaveBeenCalledOnce();
  });

  it("shows the installation's sentence and offers it again", async () => {
    show({
      offline_setup_status: () => report(false),
      offline_install_models: () => {
        throw "The model server returned an invalid resume range.";
      },
    });
    await act(async () => undefined);
    await act(async () => fireEvent.click(step()));
    expect(screen.getByRole("status")).toHaveTextContent("The model server returned an invalid resume range.");
    expect(step()).toHaveTextContent("Install components");
    expect(step()).toBeEnabled();
  });

  it.each([
    [
      { available: true, installed: true, version: "1.0.5", package: "/u/q.deb" },
      "Version 1.0.5 is downloaded and verified. Install /u/q.deb with your package manager, then restart QueskCut.",
      ["1.0.5", "/u/q.deb"],
    ],
    [
      { available: true, installed: true, version: "1.0.5" },
      "Version 1.0.5 installed. Restart QueskCut to use the update.",
      ["1.0.5", null],
    ],
    [{ available: false }, "Your installed version is up to date.", null],
  ])("installs an offered update once confirmed: %j", async (answer, note, installed) => {
    const { fake, onUpdateInstalled } = show({
      offline_setup_status: () => report(true),
      offline_update: ({ install }) => (install ? answer : { available: true, version: "1.0.5" }),
    });
    await act(async () => undefined);
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    await act(async () => fireEvent.click(updateButton()));
    expect(fake.callsOf("offline_update")).toEqual([{ install: false }]);
    await act(async () => fireEvent.click(updateButton()));
    expect(confirm).toHaveBeenLastCalledWith(CONFIRM_UPDATE);
    expect(fake.callsOf("offline_update")).toEqual([{ install: false }, { install: false }, { install: true }]);
    expect(screen.getByText(note)).toBeInTheDocument();
    if (installed) expect(onUpdateInstalled).toHaveBeenCalledWith(...installed);
    else expect(onUpdateInstalled).not.toHaveBeenCalled();
  });

  it.each([
    [{ available: false, set_up: false }, "Updates are not set up in this build of QueskCut."],
    [{ available: false }, "Your installed version is up to date."],
  ])("says at once, asking nothing, when there is nothing to install: %j", async (answer, note) => {
    const { fake } = show({ offline_setup_status: () => report(true), offline_update: () => answer });
    await act(async () => undefined);
    const confirm = vi.spyOn(window, "confirm");
    await act(async () => fireEvent.click(updateButton()));
    expect(confirm).not.toHaveBeenCalled();
    expect(fake.callsOf("offline_update")).toEqual([{ install: false }]);
    expect(screen.getByText(note)).toBeInTheDocument();
  });

  it("drops answers that arrive after it closed", async () => {
    const update = deferred<unknown>();
    const { onUpdateInstalled, view } = show({
      offline_setup_status: () => report(true),
      offline_update: ({ install }) => (install ? update.promise : { available: true, version: "1.0.5" }),
    });
    await act(async () => undefined);
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await act(async () => fireEvent.click(updateButton()));
    view.unmount();
    await act(async () => update.resolve({ available: true, installed: true, version: "1.0.5" }));
    expect(onUpdateInstalled).not.toHaveBeenCalled();
  });

  it("says what each verified model does here, and fetches one that does not load again", async () => {
    const fallingBack = [
      { name: "large-v3", role: "speech", present: true, in_use: false, loads: false, fault: "it is not a ggml model file" },
      { name: "pocketsphinx-en-us", role: "speech", present: true, in_use: true, loads: true, fault: "" },
      { name: "face-detector", role: "faces", present: true, in_use: true, loads: true, fault: "" },
    ];
    const healthy = [
      { ...fallingBack[0], in_use: true, loads: true, fault: "" },
      { ...fallingBack[1], in_use: false },
      fallingBack[2],
    ];
    let models = fallingBack;
    const { fake } = show({
      offline_setup_status: () => report(true, { model_use: models }),
      offline_install_model_again: () => {
        models = healthy;
        return null;
      },
    });
    const list = await screen.findByRole("list", { name: "What this computer will use" });
    expect(list).toHaveTextContent("Whisper large-v3Not used");
    expect(list).toHaveTextContent("It does not load: it is not a ggml model file.");
    expect(list).toHaveTextContent("The built-in English recogniser hears the words instead, in English only.");
    expect(list).toHaveTextContent("Face detectorReady to use");
    expect(screen.getAllByText("Ready to use")).toHaveLength(1);
    expect(screen.getByText("Local processing")).toBeInTheDocument();

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Install again: Whisper large-v3" })));
    expect(fake.callsOf("offline_install_model_again")).toEqual([{ name: "ggml-large-v3.bin" }]);
    expect(list).toHaveTextContent("Whisper large-v3Ready to use");
    expect(screen.queryByRole("button", { name: /again/ })).not.toBeInTheDocument();
    // Now nothing stands in: the illustration says so too.
    expect(screen.getAllByText("Ready to use")).toHaveLength(3);
  });

  it("says why the engine could not tell what it will use", async () => {
    show({
      offline_setup_status: () => report(true, { doctor_failure: "the engine could not be started: No such file or directory" }),
    });
    expect(
      await screen.findByText(
        "The engine could not say which models it will use: the engine could not be started: No such file or directory",
      ),
    ).toBeInTheDocument();
    expect(screen.queryByText("Ready to use")).not.toBeInTheDocument();
  });

  it("goes back to the projects", async () => {
    const { onBrowse } = show({ offline_setup_status: () => report(false) });
    fireEvent.click(await screen.findByRole("button", { name: "Browse projects" }));
    expect(onBrowse).toHaveBeenCalledOnce();
  });
});
