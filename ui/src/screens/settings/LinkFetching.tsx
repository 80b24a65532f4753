import { FileTextIcon } from "lucide-react";
import { useState } from "react";
import { SettingRow, SettingsSection } from "@/components/page";
import { ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Spinner } from "@/components/ui/spinner";
import { COOKIE_BROWSERS, downloadSettings, setCookieBrowser, setCookiesFile } from "@/lib/bridge/commands";
import { capitalise } from "@/lib/format";
import { errorText } from "@/lib/bridge/ipc";
import { openDialog } from "@/lib/bridge/shell-facilities";
import type { DownloadSettings } from "@/lib/bridge/types";
import { useAnswer } from "@/lib/use-answer";

function fetchingStatus(usingFile: boolean, choosingFile: boolean, browser: string | null): string {
  if (usingFile) return "Every fetch is made as whoever was signed in when the cookies file was exported.";
  if (choosingFile) return "Nothing changes until a file is chosen.";
  if (!browser) return "Links from sites that ask for a sign-in will be refused. Everything else still works.";
  return `Every fetch is made as whoever is signed in to ${browser} on this machine.`;
}

export function LinkFetching() {
  const { answer: record, replace: setRecord } = useAnswer(downloadSettings, []);
  const [choosingFile, setChoosingFile] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const usingFile = record?.cookies_file != null;
  const browser = record?.cookies_from_browser ?? null;
  const value = usingFile || choosingFile ? "file" : (browser ?? "none");

  const apply = async (ask: () => Promise<DownloadSettings>) => {
    setBusy(true);
    setError(null);
    try {
      setRecord(await ask());
      setChoosingFile(false);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const pick = (picked: string) => {
    setError(null);
    if (picked === "file") {
      setChoosingFile(true);
      return;
    }
    setChoosingFile(false);
    apply(() => setCookieBrowser(picked === "none" ? null : picked));
  };

  const chooseFile = async () => {
    let path: string | undefined;
    try {
      [path] = await openDialog({
        multiple: false,
        directory: false,
        title: "Choose a cookies file",
        filters: [{ name: "Cookies file", extensions: ["txt"] }],
      });
    } catch (failure) {
      setError(errorText(failure));
      return;
    }
    if (path) apply(() => setCookiesFile(path));
  };

  return (
    <SettingsSection
      title="Fetching from a link"
      description="Some sites — YouTube among them — will not serve a video to a downloader nobody is signed in as. Pick a browser you are signed in to those sites in, or a cookies file exported from one, and the downloader will sign in with its cookies."
    >
      <SettingRow label="Borrow cookies from" stacked>
        <Select value={value} onValueChange={pick} disabled={busy}>
          <SelectTrigger className="w-56" aria-label="Borrow cookies from">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="none">Nobody signed in</SelectItem>
            {COOKIE_BROWSERS.map((name) => (
              <SelectItem key={name} value={name}>
                {capitalise(name)}
              </SelectItem>
            ))}
            <SelectItem value="file">A cookies file</SelectItem>
          </SelectContent>
        </Select>
      </SettingRow>
      {value === "file" && (
        <div data-slot="cookies-file-panel" className="space-y-3 rounded-md border bg-surface p-4 text-sm">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <p className="font-medium">
              {usingFile ? "Signed in with the cookies file you chose" : "No cookies file chosen yet"}
            </p>
            <Button size="sm" variant="outline" disabled={busy} onClick={chooseFile}>
              {busy ? <Spinner /> : <FileTextIcon />}
              {usingFile ? "Choose a new file" : "Choose cookies file"}
            </Button>
          </div>
          <div>
            <p className="font-medium">Exporting one from Chrome</p>
            <p className="mt-1 text-muted-foreground">
              Chrome on Windows keeps its cookies where no other app can read them, so they are exported from inside it:
            </p>
            <ol className="mt-2 list-decimal space-y-1 pl-5 text-muted-foreground">
              <li>
                Add an extension that exports cookies.txt files to Chrome from the Chrome Web Store and, under the extension’s
                Details, turn on “Allow in Incognito”.
              </li>
              <li>Open an Incognito window and sign in to YouTube there.</li>
              <li>
                In the same tab open the site’s robots.txt page, then open the extension and export the cookies for this site,
                keeping the Netscape format.
              </li>
              <li>Close the Incognito window, so Chrome never uses those cookies again and YouTube does not replace them.</li>
              <li>Choose the exported file here. QueskCut keeps its own copy, so you can then delete the one you exported.</li>
            </ol>
            <p className="mt-2 text-xs text-muted-foreground">
              Exported cookies stop working after a while. When a link is refused again, export a new file and choose it here.
            </p>
          </div>
        </div>
      )}
      <p role="status" className="text-sm text-muted-foreground">
        {fetchingStatus(usingFile, choosingFile, browser)}
      </p>
      {error && <ErrorText>{error}</ErrorText>}
    </SettingsSection>
  );
}
