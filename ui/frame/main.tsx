import "./styles.css";
import { boot } from "./app/boot.tsx";

void boot();
