// The checks of the sign-in form, in field order, and the shapes every account form accepts.
import { normalizeHubUrl } from "../../core/stores/account.ts";
import { formatInviteCode } from "../../core/spaces/model.ts";
import { checkTexts as t } from "./texts.ts";

export const emailShape = /^\S+@\S+\.\S+$/;
export const minPasswordLength = 8;

export const isEmail = (text: string) => emailShape.test(text.trim());

export type SignInField = "hub" | "name" | "invite" | "email" | "password";
export const signInFieldOrder: SignInField[] = ["hub", "name", "invite", "email", "password"];

export type SignInMode = "login" | "register";
export type SignInValues = { hub: string; name: string; invite: string; email: string; password: string };
export type SignInContext = { mode: SignInMode; hubShown: boolean; inviteMode: boolean };

/** The host name of a normalised hub URL, or "" when it has none. */
function hubHost(text: string): string {
  if (/^[a-z][a-z0-9+.-]*:\/*$/i.test(text.trim())) return "";
  const url = normalizeHubUrl(text);
  try {
    return new URL(url).hostname;
  } catch {
    return "";
  }
}

/** Every failing field with its text, in field order. */
export function signInChecks(values: SignInValues, ctx: SignInContext): Partial<Record<SignInField, string>> {
  const errors: Partial<Record<SignInField, string>> = {};
  const registering = ctx.mode === "register";
  if (ctx.hubShown) {
    if (values.hub.trim() === "") errors.hub = t.hubEmpty;
    else if (hubHost(values.hub) === "") errors.hub = t.hubShape;
  }
  if (registering && values.name.trim() === "") errors.name = t.nameEmpty;
  if (registering && ctx.inviteMode) {
    const code = formatInviteCode(values.invite);
    if (code === "") errors.invite = t.inviteEmpty;
    else if (code.length !== 23) errors.invite = t.inviteLength;
  }
  if (values.email.trim() === "") errors.email = t.emailEmpty;
  else if (!isEmail(values.email)) errors.email = t.emailShape;
  if (values.password === "") errors.password = t.passwordEmpty;
  else if (registering && values.password.length < minPasswordLength) errors.password = t.passwordShort;
  return errors;
}

/** The first failing field in field order, or null. */
export function firstFailing(errors: Partial<Record<SignInField, string>>): SignInField | null {
  return signInFieldOrder.find((f) => errors[f] !== undefined) ?? null;
}

/** Which form the screen shows: registration asked for on a closed hub shows the sign-in form. */
export function effectiveMode(asked: SignInMode, registration: "open" | "closed" | "invite" | undefined): SignInMode {
  return asked === "register" && registration === "closed" ? "login" : asked;
}

export function codeCheck(code: string): string | null {
  if (/^\d{6}$/.test(code)) return null;
  return code === "" ? t.codeEmpty : t.codeShape;
}

export function newPasswordCheck(password: string): string | null {
  if (password === "") return t.newPasswordEmpty;
  if (password.length < minPasswordLength) return t.passwordShort;
  return null;
}
