// Where the time went: a week, a month, a year, or a saved report.
import { useState } from "react";
import { Chip, Segmented } from "../core/kit/index.ts";
import { useWorkspaces } from "../core/spaces/hooks.ts";
import type { Space } from "./model/types.ts";
import { statsTexts as T } from "./model/texts.ts";
import { SpanView } from "./SpanView.tsx";
import { WeekView } from "./WeekView.tsx";
import { ReportView } from "./ReportView.tsx";

type View = "week" | "month" | "year" | "dashboards";

export function StatsScreen() {
  const [view, setView] = useState<View>("week");
  const [space, setSpace] = useState<Space>("all");
  const spaces = useWorkspaces().data ?? [];
  const chips: { value: Space; label: string }[] = [
    { value: "all", label: T.spaces.all },
    { value: "personal", label: T.spaces.personal },
    { value: "work", label: T.spaces.work },
    ...spaces.map((s) => ({ value: String(s.id), label: s.name })),
  ];
  return (
    <div className="mx-auto flex w-full max-w-5xl flex-col gap-4 overflow-y-auto p-5" data-testid="stats-screen">
      <div className="flex flex-wrap items-center gap-3">
        <Segmented
          layoutId="stats-view"
          value={view}
          onChange={setView}
          options={(["week", "month", "year", "dashboards"] as const).map((v) => ({ value: v, label: T.views[v] }))}
        />
        {spaces.length > 0 && view !== "dashboards" && (
          <div className="flex flex-wrap gap-1.5" role="group" aria-label="Space">
            {chips.map((c) => (
              <Chip key={c.value} active={space === c.value} onClick={() => setSpace(c.value)}>
                {c.label}
              </Chip>
            ))}
          </div>
        )}
      </div>
      {view === "week" && <WeekView space={spaces.length > 0 ? space : "all"} />}
      {(view === "month" || view === "year") && <SpanView key={view} grain={view} space={spaces.length > 0 ? space : "all"} />}
      {view === "dashboards" && <ReportView />}
    </div>
  );
}
