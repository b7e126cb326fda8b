import "./styles.css";
import { boot } from "./app/boot.tsx";
import "../ledger/register.tsx";
import "../sessions/focus/register.tsx";
import "../sessions/sync/register.tsx";
import "../sessions/panels/register.tsx";
import "../teams/register.tsx";
import "../sessions/start/register.tsx";
import "../apple/register.tsx";
import "../boards/register.tsx";
import "../stats/register.tsx";
import "./shortcuts/register.tsx";
import "../busybar/register.tsx";

void boot();
