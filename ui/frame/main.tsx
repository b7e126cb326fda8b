import "./styles.css";
import { boot } from "./app/boot.tsx";
import "../ledger/register.tsx";

void boot();
