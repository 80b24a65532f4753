import { useState } from "react";
import { Page, PageHeader, SettingRow } from "@/components/page";
import { SystemPanel } from "@/components/system-panel";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { offlineSaveSettings, offlineSettings } from "@/lib/bridge/commands";
import { capitalise } from "@/lib/format";
import { errorText } from "@/lib/bridge/ipc";
import { openDialog } from "@/lib/bridge/shell-facilities";
import { PROFILES, type Settings } from "@/lib/bridge/types";
import { useAnswer } from "@/lib/use-answer";
import { Appearance } from "./Appearance";
import { LinkFetching } from "./LinkFetching";

const FOLDERS = ["workspace", "projects", "cache", "temp", "exports"] as const;
type Folder = (typeof FOLDERS)[number];

/** The thread count typed into the field; never below one, an empty field counts as 0. */
const threadsFrom = (typed: string) => Math.max(1, Number(typed || 0));

export function LocalSettings() {
  const { answer: record, failure, replace } = useAnswer(offlineSettings, []);
  const [message, setMessage] = useState("");

  if (!record) {
    return (
      <Page narrow>
        <p className="text-sm text-muted-foreground">{message || failure || "Loading local settings…"}</p>
      </Page>
    );
  }

  const change = (changes: Partial<Settings>) => replace({ ...record, ...changes });

  const choose = async (folder: Folder) => {
    const [path] = await openDialog({ directory: true, multiple: false, title: `Choose ${folder} directory` }).catch(
      (failure) => {
        setMessage(errorText(failure));
        return [];
      },
    );
    if (path) change({ [folder]: path });
  };

  const save = () =>
    offlineSaveSettings(record).then(
      () => setMessage("Saved. Restart QueskCut to apply directory changes."),
      (failure) => setMessage(errorText(failure)),
    );

  return (
    <Page narrow className="space-y-6">
      <PageHeader title="Local settings" />
      <Appearance />
      <SystemPanel />
      <Card className="space-y-5">
        <p className="text-sm text-muted-foreground">
          Directory changes apply after restart. Existing media references are preserved. QueskCut runs one job at a time in every
          profile.
        </p>
        {FOLDERS.map((folder) => (
          <SettingRow key={folder} label={capitalise(folder)} description={<span className="break-all">{record[folder]}</span>}>
            <Button size="sm" variant="outline" onClick={() => choose(folder)} aria-label={`Choose ${folder} directory`}>
              Choose
            </Button>
          </SettingRow>
        ))}
        <SettingRow label="Performance profile">
          <Select value={record.profile} onValueChange={(profile) => change({ profile })}>
            <SelectTrigger className="w-40" aria-label="Performance profile">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {PROFILES.map((profile) => (
                <SelectItem key={profile} value={profile}>
                  {capitalise(profile)}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </SettingRow>
        {record.profile === "custom" && (
          <SettingRow label="CPU threads" controlId="custom-threads">
            <Input
              id="custom-threads"
              type="number"
              min={1}
              value={record.custom_threads}
              onChange={(event) => change({ custom_threads: threadsFrom(event.target.value) })}
              className="w-24"
            />
          </SettingRow>
        )}
        <p className="text-sm text-muted-foreground">
          Eco uses a quarter of available CPU threads; Balanced uses half; Performance uses all; Custom uses the number you give.
          The existing CPU encoder remains available. Saved media and models are never automatically deleted.
        </p>
        <div className="flex flex-wrap items-center gap-3">
          <Button onClick={save}>Save settings</Button>
          {message && (
            <p role="status" className="text-sm">
              {message}
            </p>
          )}
        </div>
      </Card>
      <LinkFetching />
    </Page>
  );
}
