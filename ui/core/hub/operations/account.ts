// Sign-in and account, notifications and phone registrations.
import type { AuthAnswer, Device, NotificationList, NotificationPrefs, RegistrationMode, User, UserSettings } from "../records.ts";
import { data, member, nothing, type HubCore } from "./shared.ts";

export type RegisterBody = { name: string; email: string; password: string; device_name: string; invite_code?: string };
export type LoginBody = { email: string; password: string; device_name: string };
export type ResetPasswordBody = { email: string; code: string; password: string; device_name: string };

export function accountOperations(core: HubCore) {
  const { request } = core;
  return {
    registrationMode: (): Promise<RegistrationMode> => request("GET", "/auth/registration").then(member<RegistrationMode>("mode")),
    register: (body: RegisterBody): Promise<AuthAnswer> => request("POST", "/auth/register", body),
    login: (body: LoginBody): Promise<AuthAnswer> => request("POST", "/auth/login", body),
    logout: (): Promise<void> => request("POST", "/auth/logout").then(nothing),
    forgotPassword: (email: string): Promise<void> => request("POST", "/auth/forgot", { email }).then(nothing),
    resetPassword: (body: ResetPasswordBody): Promise<AuthAnswer> => request("POST", "/auth/reset", body),
    verifyEmail: (code: string): Promise<User> => request("POST", "/auth/verify", { code }).then(member<User>("user")),
    resendVerification: (): Promise<void> => request("POST", "/auth/verify/resend").then(nothing),
    me: (): Promise<User> => request("GET", "/me").then(member<User>("user")),
    updateSettings: (patch: Partial<UserSettings>): Promise<UserSettings> => request("PUT", "/me/settings", patch).then(member<UserSettings>("settings")),
    updateProfile: (body: { name: string }): Promise<User> => request("PUT", "/me/profile", body).then(member<User>("user")),
    changePassword: (body: { current_password: string; password: string }): Promise<void> => request("PUT", "/me/password", body).then(nothing),
    changeEmail: (body: { email: string; current_password: string }): Promise<void> => request("PUT", "/me/email", body).then(nothing),
    confirmEmail: (code: string): Promise<User> => request("POST", "/me/email/confirm", { code }).then(member<User>("user")),
    devices: (): Promise<Device[]> => request("GET", "/me/devices").then(data<Device[]>),
    signOutDevice: (deviceId: string | number): Promise<void> => request("DELETE", `/me/devices/${deviceId}`).then(nothing),
    signOutOtherDevices: (): Promise<void> => request("DELETE", "/me/devices").then(nothing),
    requestExport: (): Promise<void> => request("POST", "/me/export").then(nothing),
    deleteAccount: (currentPassword: string): Promise<void> => request("DELETE", "/me", { current_password: currentPassword, confirm: "DELETE" }).then(nothing),

    notifications: (): Promise<NotificationList> => request("GET", "/me/notifications"),
    readNotifications: (ids?: Array<string | number>): Promise<void> => request("POST", "/me/notifications/read", ids ? { ids } : {}).then(nothing),
    notificationPrefs: (): Promise<NotificationPrefs> => request("GET", "/me/notifications/prefs").then(data<NotificationPrefs>),
    updateNotificationPrefs: (body: { kinds: Partial<NotificationPrefs["kinds"]> } | { quiet: NotificationPrefs["quiet"] }): Promise<NotificationPrefs> =>
      request("PUT", "/me/notifications/prefs", body).then(data<NotificationPrefs>),
    testNotification: (): Promise<{ devices: number }> => request("POST", "/me/notifications/test"),
    registerPushToken: (token: string): Promise<unknown> => request("PUT", "/me/push-token", { token }),
    registerLiveActivity: (body: Record<string, unknown>): Promise<unknown> => request("PUT", "/me/live-activity", body),
    unregisterLiveActivity: (pushToken?: string): Promise<unknown> =>
      request("DELETE", "/me/live-activity", pushToken !== undefined ? { push_token: pushToken } : {}),
    registerLiveActivityStart: (pushToken: string): Promise<unknown> => request("PUT", "/me/live-activity/start-token", { push_token: pushToken }),
    liveActivityMode: (): Promise<unknown> => request("GET", "/me/live-activity/mode").then(data<unknown>),
  };
}
