// The main window's root: sign-in, verification, or the layout behind the loading gate.
import { AnimatePresence, motion } from "framer-motion";
import { SignInScreen } from "../account/SignInScreen.tsx";
import { VerifyEmailScreen } from "../account/VerifyEmailScreen.tsx";
import { motionEnter } from "../../core/kit/index.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { ConfirmDialog, Toasts } from "../../core/toast/index.ts";
import { LoadingGate } from "./LoadingGate.tsx";
import { useQuickPanelShortcut } from "../../core/shortcuts/index.ts";
import { MainLayout } from "./MainLayout.tsx";
import { AppMounts } from "../../core/app/screens.tsx";
import { accountKey } from "../../core/stores/account.ts";
import { HowDoYouWorkDialog, WhatsNewDialog } from "../updates/index.ts";

export function App() {
  useQuickPanelShortcut();
  const token = useAuthStore((s) => s.token);
  const mustVerify = useAuthStore((s) => s.mustVerify);
  const account = useAuthStore((s) => accountKey(s));
  const screen = token === null ? "sign-in" : mustVerify ? "verify" : "layout";
  return (
    <>
      <AnimatePresence initial={false}>
        <motion.div
          key={screen === "layout" ? `layout:${account}` : screen}
          className="absolute inset-0"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={motionEnter}
        >
          {screen === "sign-in" ? (
            <SignInScreen />
          ) : screen === "verify" ? (
            <VerifyEmailScreen />
          ) : (
            <LoadingGate>
              <MainLayout />
            </LoadingGate>
          )}
        </motion.div>
      </AnimatePresence>
      {screen === "layout" && <AppMounts when="signedIn" />}
      <Toasts />
      <AppMounts when="always" />
      <WhatsNewDialog />
      <HowDoYouWorkDialog />
      <ConfirmDialog />
    </>
  );
}
