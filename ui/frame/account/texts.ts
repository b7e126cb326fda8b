// The user-facing texts of sign-in, verification and the account section.
export const signInTexts = {
  title: "Vantle",
  tagline: "Focus in blocks. Bill every minute that counts.",
  signIn: "Sign in",
  createAccount: "Create account",
  hubLabel: "Hub URL",
  hubHint: "Your self-hosted Vantle hub. Remembered on this device.",
  useOwnServer: " Use your own server",
  useHostedHub: "Use the hosted hub",
  name: "Name",
  inviteCode: "Invite code",
  inviteHint: "Vantle is invite-only for now.",
  invitePlaceholder: "XXXXX-XXXXX-XXXXX-XXXXX",
  email: "Email",
  password: "Password",
  passwordHint: "At least 8 characters.",
  forgot: "Forgot password?",
  closed: "This hub isn’t accepting new accounts.",
  hubUnreachableField: "Can’t reach a hub at this URL. Check it and that the hub is running.",
  hubUnreachable: (url: string) => `Can’t reach a hub at ${url}. Check the URL and that the hub is running.`,
} as const;

export const checkTexts = {
  hubEmpty: "Enter your hub’s URL.",
  hubShape: "That doesn’t look like a URL.",
  nameEmpty: "Enter your name.",
  inviteEmpty: "Enter your invite code.",
  inviteLength: "Invite codes are 20 characters.",
  emailEmpty: "Enter your email.",
  emailShape: "That doesn’t look like an email address.",
  passwordEmpty: "Enter your password.",
  passwordShort: "Use at least 8 characters.",
  codeEmpty: "Enter the code from the email.",
  codeShape: "The code is 6 digits.",
  newPasswordEmpty: "Choose a new password.",
  currentPassword: "Enter your current password.",
  mismatch: "The two passwords don’t match.",
  newEmailEmpty: "Enter the new address.",
  sameEmail: "That’s already your email.",
} as const;

export const resetTexts = {
  title: "Reset your password",
  intro: "Enter your email and we’ll send you a 6-digit code.",
  sendCode: "Send code",
  codeIntro: (email: string) => `If ${email} has an account, we’ve sent a 6-digit code. Enter it with a new password.`,
  newPassword: "New password",
  newPasswordHint: "At least 8 characters. Your other devices will be signed out.",
  submit: "Set password and sign in",
  back: " Back to sign in",
} as const;

export const codeTexts = {
  digit: (n: number) => `Digit ${n} of 6`,
  sendAgainIn: (n: number) => `Send again in ${n}s`,
  sendNew: "Send a new code",
  sentTo: (email: string) => `We’ve sent a new code to ${email}.`,
  sent: "We’ve sent you a new code.",
  confirmed: "Email confirmed.",
} as const;

export const verifyTexts = {
  title: "Confirm your email",
  body: (email: string | null) => `Enter the 6-digit code we sent to ${email ?? "your email address"} to carry on.`,
  signOut: "Sign out",
  banner: (email: string) => `Confirm your email: we sent a code to ${email}`,
  enterCode: "Enter code",
  resend: "Resend",
  sentCountdown: (n: number) => `Sent · ${n}s`,
  dialogBody: (email: string) => `Enter the 6-digit code we sent to ${email}. It works for 15 minutes.`,
} as const;
