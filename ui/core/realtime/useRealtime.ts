// The live link of the main window and of each team window, for as long as the user is signed in.
import { useEffect } from "react";
import { useAuthStore } from "../stores/authStore.ts";
import { connectRealtime } from "./connect.ts";

/** Runs the live link while a token is held; a new token or hub URL builds it again. */
export function useRealtime(): void {
  const token = useAuthStore((s) => s.token);
  const hubUrl = useAuthStore((s) => s.hubUrl);
  useEffect(() => {
    if (!token) return;
    return connectRealtime();
  }, [token, hubUrl]);
}
