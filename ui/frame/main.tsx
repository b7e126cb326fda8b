import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";

function Placeholder() {
  return <main className="p-6 text-neutral-200">Vantle</main>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
