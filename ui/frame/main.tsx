// The script of the main and team windows (index.html): every area. The quick entry panel and the
// mini timer load panel.html, which carries only their own set (./panel.tsx).
import "./styles.css";
import { boot } from "./entry/all.ts";

void boot();
