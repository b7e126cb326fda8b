// What the main window and the team windows load: every area's registrations, which include the
// panels' own (./panels.ts), the screens, the main window's mounts and the settings' pieces.
import "./panels.ts";
import "../app/frameScreens.ts";
import "../../ledger/register.tsx";
import "../../sessions/focus/register.tsx";
import "../../sessions/sync/register.tsx";
import "../../sessions/panels/register.tsx";
import "../../teams/register.tsx";
import "../../sessions/start/register.tsx";
import "../../apple/register.tsx";
import "../../boards/register.tsx";
import "../../stats/register.tsx";
import "../shortcuts/register.tsx";
import "../../busybar/register.tsx";

export { boot } from "../app/boot.tsx";
