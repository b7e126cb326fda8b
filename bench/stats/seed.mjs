// The Stats benches' fixture: `count` finished sessions spread evenly from `from` to `to` (ms since 1970)
// on 40 boards and 900 tasks, tracked, unbilled and billed, open and allotted, every fifth interrupted,
// seeded for the token's user through the stand-in hub's test control in chunks of 2,000.

export async function seedSessions(hubUrl, token, from, to, count = 50_000) {
  const statuses = ["tracked", "tracked", "unbilled", "billed"];
  for (let first = 0; first < count; first += 2000) {
    const sessions = Array.from({ length: Math.min(2000, count - first) }, (_, i) => {
      const n = first + i;
      const start = from + Math.floor((n / count) * (to - from - 12 * 3_600_000)) + (n % 11) * 3_600_000;
      return {
        status: statuses[n % statuses.length],
        started_at: start,
        ended_at: start + 1_500_000,
        mode: n % 3 === 0 ? "allotted" : "open",
        work_minutes: 20,
        connection_id: 1,
        board_id: `b${n % 40}`,
        board_name: `Board ${n % 40}`,
        task_id: `t${n % 900}`,
        task_title: `Task ${n % 900}`,
        interruptions: n % 5 === 0 ? [{ start_at: start + 600_000, end_at: start + 900_000, duration_seconds: 300, reason: n % 2 ? "Call" : "Chat" }] : [],
      };
    });
    const answer = await fetch(`${hubUrl}/__test/sessions`, {
      method: "POST",
      headers: { "content-type": "application/json", accept: "application/json", authorization: `Bearer ${token}` },
      body: JSON.stringify({ sessions }),
    });
    if (!answer.ok) throw new Error(`seeding the sessions: ${answer.status} ${await answer.text()}`);
  }
}
