// The account's appearance preferences: the theme, set live and kept in the
// store by the theme module, and whether notifications are shown.
import { useEffect, useState } from "react";
import { SettingRow, SettingsSection } from "@/components/page";
import { RadioGroup, RadioGroupItem } from "@/components/ui/radio-group";
import { Switch } from "@/components/ui/switch";
import { accountPreferences, saveAccountPreferences } from "@/lib/bridge/commands";
import type { JsonObject } from "@/lib/bridge/types";
import { type Appearance as Theme, useAppearance } from "@/lib/theme";
import { cn } from "@/lib/utils";

const THEMES: readonly { value: Theme; label: string }[] = [
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
  { value: "system", label: "System" },
];

export function Appearance() {
  const [stored, setStored] = useState<JsonObject | null>(null);
  // The theme module keeps the setting with the preferences itself.
  const { setting: theme, setAppearance } = useAppearance();

  useEffect(() => {
    let live = true;
    // A failure leaves the section on its defaults: nothing here is worth an error.
    accountPreferences().then(
      (answer) => live && setStored(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  const save = (changes: JsonObject) => saveAccountPreferences(changes).then(setStored, () => undefined);

  return (
    <SettingsSection title="Appearance">
      <SettingRow label="Theme">
        <RadioGroup
          aria-label="Theme"
          value={theme}
          onValueChange={(value) => setAppearance(value as Theme)}
          className="flex gap-2"
        >
          {THEMES.map(({ value, label }) => (
            <RadioGroupItem
              key={value}
              value={value}
              className={cn(
                "rounded-md border px-3 py-1.5 text-sm",
                theme === value ? "border-primary bg-primary/10 font-medium" : "hover:bg-accent",
              )}
            >
              {label}
            </RadioGroupItem>
          ))}
        </RadioGroup>
      </SettingRow>
      <SettingRow label="Notifications" controlId="notifications-enabled">
        <Switch
          id="notifications-enabled"
          aria-label="Notifications"
          checked={stored?.notifications_enabled !== false}
          onCheckedChange={(on) => void save({ notifications_enabled: on })}
        />
      </SettingRow>
    </SettingsSection>
  );
}
