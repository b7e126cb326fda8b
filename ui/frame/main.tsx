import "./styles.css";
import { boot } from "./app/boot.tsx";
import "../ledger/register.tsx";
import "../sessions/focus/register.tsx";

void boot();
