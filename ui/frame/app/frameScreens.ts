// The frame's own screen and dialog: the account section stands in the settings route until the settings
// screen, which hosts it among its sections, registers itself over it.
import { AccountSection } from "../account/AccountSection.tsx";
import { BoardChooser } from "../spaces/BoardChooser.tsx";
import { registerAppMount, registerScreen } from "./screens.tsx";

registerScreen("settings", AccountSection);
registerAppMount("signedIn", BoardChooser);
