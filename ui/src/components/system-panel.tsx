import { offlineSetupStatus } from "@/lib/bridge/commands";
import { gigabytes } from "@/lib/format";
import { useAnswer } from "@/lib/use-answer";
import { SettingsSection } from "./page";

export function SystemPanel() {
  const { answer: report, failure } = useAnswer(offlineSetupStatus, []);

  return (
    <SettingsSection title="System">
      {report ? (
        <div className="space-y-1 text-sm">
          <p>
            {report.cpu} · {report.logical_cpus} logical CPUs · {gigabytes(report.memory_bytes, 0)} GB RAM
          </p>
          <p>
            {report.platform} · {report.architecture}
          </p>
          <p>{report.graphics.length ? report.graphics.join(", ") : "CPU processing"}</p>
          <p>
            {report.free_disk_bytes == null
              ? "Free disk space unavailable"
              : `${gigabytes(report.free_disk_bytes, 1)} GB free on model volume`}
          </p>
          <details className="pt-2 text-muted-foreground">
            <summary className="cursor-pointer text-foreground">Encoder and acceleration support</summary>
            <p className="mt-2">Video encoders: {report.encoders.length ? report.encoders.join(", ") : "Unavailable"}</p>
            <p>
              FFmpeg acceleration support: {report.acceleration.length ? report.acceleration.join(", ") : "CPU only"}. Device
              availability varies; CPU encoding remains the default.
            </p>
          </details>
        </div>
      ) : (
        <p className="text-sm text-muted-foreground">{failure || "Reading local hardware…"}</p>
      )}
    </SettingsSection>
  );
}
