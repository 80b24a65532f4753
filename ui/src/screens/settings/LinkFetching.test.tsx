import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { DownloadSettings } from "@/lib/bridge/types";
import { installFakeBridge } from "@/test/fake-bridge";
import { pick } from "@/test/select";
import { LinkFetching } from "./LinkFetching";

const FILE = "/data/cookies.txt";

function setUp(stored: DownloadSettings, dialog: string | null = null) {
  const fake = installFakeBridge({
    download_settings: () => stored,
    set_cookie_browser: ({ browser }) => ({ cookies_from_browser: browser, cookies_file: null }),
    set_cookies_file: () => ({ cookies_from_browser: null, cookies_file: FILE }),
    "plugin:dialog|open": () => dialog,
  });
  render(<LinkFetching />);
  return fake;
}

const select = () => screen.getByRole("combobox", { name: "Borrow cookies from" });

describe("the link fetching section", () => {
  it.each<[string, DownloadSettings, string, string]>([
    [
      "a cookies file, even with a browser stored",
      { cookies_from_browser: "firefox", cookies_file: FILE },
      "A cookies file",
      "Every fetch is made as whoever was signed in when the cookies file was exported.",
    ],
    [
      "a browser",
      { cookies_from_browser: "firefox", cookies_file: null },
      "Firefox",
      "Every fetch is made as whoever is signed in to firefox on this machine.",
    ],
    [
      "nobody",
      { cookies_from_browser: null, cookies_file: null },
      "Nobody signed in",
      "Links from sites that ask for a sign-in will be refused. Everything else still works.",
    ],
  ])("shows %s as stored", async (_label, stored, shown, status) => {
    setUp(stored);
    expect(await screen.findByText(status)).toBeInTheDocument();
    expect(select()).toHaveTextContent(shown);
  });

  it("sends nothing for a cookies file until one is chosen; a cancelled dialog keeps it so; a browser ends it", async () => {
    const fake = setUp({ cookies_from_browser: null, cookies_file: null });
    await screen.findByText(/will be refused/);
    await pick("Borrow cookies from", "A cookies file");
    expect(screen.getByText("Nothing changes until a file is chosen.")).toBeInTheDocument();
    expect(screen.getByText("No cookies file chosen yet")).toBeInTheDocument();

    await act(async () => fireEvent.click(screen.getByText("Choose cookies file")));
    expect(fake.callsOf("plugin:dialog|open")).toEqual([
      {
        options: {
          multiple: false,
          directory: false,
          title: "Choose a cookies file",
          filters: [{ name: "Cookies file", extensions: ["txt"] }],
        },
      },
    ]);
    expect(screen.getByText("Nothing changes until a file is chosen.")).toBeInTheDocument();

    await pick("Borrow cookies from", "Chrome");
    expect(fake.callsOf("set_cookie_browser")).toEqual([{ browser: "chrome" }]);
    expect(await screen.findByText("Every fetch is made as whoever is signed in to chrome on this machine.")).toBeInTheDocument();
    expect(fake.callsOf("set_cookies_file")).toEqual([]);
  });

  it("imports a chosen cookies file", async () => {
    const fake = setUp({ cookies_from_browser: null, cookies_file: null }, "/home/me/Downloads/export.txt");
    await screen.findByText(/will be refused/);
    await pick("Borrow cookies from", "A cookies file");
    await act(async () => fireEvent.click(screen.getByText("Choose cookies file")));
    expect(fake.callsOf("set_cookies_file")).toEqual([{ path: "/home/me/Downloads/export.txt" }]);
    expect(await screen.findByText("Signed in with the cookies file you chose")).toBeInTheDocument();
    expect(screen.getByText("Choose a new file")).toBeInTheDocument();
  });

  it("sends no browser for nobody signed in", async () => {
    const fake = setUp({ cookies_from_browser: "edge", cookies_file: null });
    await screen.findByText(/signed in to edge/);
    await pick("Borrow cookies from", "Nobody signed in");
    expect(fake.callsOf("set_cookie_browser")).toEqual([{ browser: null }]);
  });

  it("shows a refused change under the section and keeps the record", async () => {
    const fake = setUp({ cookies_from_browser: "edge", cookies_file: null });
    fake.answers.set_cookie_browser = () => {
      throw "could not write downloads.json";
    };
    await screen.findByText(/signed in to edge/);
    await pick("Borrow cookies from", "Opera");
    expect(await screen.findByText("could not write downloads.json")).toBeInTheDocument();
    expect(screen.getByText(/signed in to edge/)).toBeInTheDocument();
  });
});
