// The Dashboards view: the report view registered here, nothing while it is absent.
import type { ComponentType } from "react";

let report: ComponentType | null = null;

export function registerReportView(view: ComponentType): void {
  report = view;
}

export function ReportSlot() {
  const View = report;
  return View ? <View /> : null;
}
