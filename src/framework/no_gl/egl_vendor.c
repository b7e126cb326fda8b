// An EGL vendor for libglvnd that offers displays and no GL at all.
//
// WebKit makes and initialises an EGL display in the app's process and in its web process even when
// every page draws in software, and stops when it cannot. Mesa's vendor, the only one on a machine
// without a GPU driver, loads its software GL driver (and LLVM with it) to initialise a display:
// about 15 MB in each process for a display that nothing then draws with. This vendor answers the
// same calls with a display that has no configurations, so a GL context can never be made and any
// caller that tries (a canvas, WebGL) takes its software path.
//
// Used only when the app has chosen software drawing (framework/drawing_policy.h), through a vendor
// file naming this library in __EGL_VENDOR_LIBRARY_FILENAMES.

#include <stdint.h>
#include <string.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <glvnd/libeglabi.h>

#define EXPORT __attribute__((visibility("default")))

// Kept per thread, as EGL errors are: a failure on one thread is never read by another. A thread
// that asks before any failure gets EGL_SUCCESS.
static _Thread_local EGLint last_error = EGL_SUCCESS;

// One display per platform asked for; the handles only have to be distinct addresses.
static struct NoGlDisplay {
  EGLenum platform;
  // Set by initialize and cleared by terminate. It is a plain flag with no count, so one terminate
  // undoes any number of initialize calls.
  EGLBoolean initialised;
} displays[] = {{EGL_PLATFORM_X11_KHR, EGL_FALSE}, {EGL_PLATFORM_SURFACELESS_MESA, EGL_FALSE},
                {EGL_PLATFORM_GBM_KHR, EGL_FALSE}};

// Finds the table entry behind a handle by comparing addresses and never dereferences the handle,
// so a foreign pointer or EGL_NO_DISPLAY simply gives NULL.
static struct NoGlDisplay* display_of(EGLDisplay dpy) {
  for (size_t i = 0; i < sizeof displays / sizeof displays[0]; ++i)
    if (dpy == (EGLDisplay)&displays[i]) return &displays[i];
  return NULL;
}

static EGLBoolean fail(EGLint error) {
  last_error = error;
  return EGL_FALSE;
}

// Clears an earlier error as well: EGL reports the outcome of the latest call, so a success after
// a failure must leave EGL_SUCCESS behind.
static EGLBoolean ok(void) {
  last_error = EGL_SUCCESS;
  return EGL_TRUE;
}

// A call on a display of ours that needs a configuration, context, surface or sync, none of which
// ever exists: the error names what is missing, or the display when it is not one of ours.
static EGLBoolean no_such(EGLDisplay dpy, EGLint error) {
  // For example, destroying a surface on the X11 entry records EGL_BAD_SURFACE, while the same
  // call with an unknown handle records EGL_BAD_DISPLAY. The initialised flag is not consulted.
  return fail(display_of(dpy) ? error : EGL_BAD_DISPLAY);
}

// Answers the same handle for a platform each time, whatever native display or attributes come
// with it, so callers on one platform share the entry and its initialised flag.
static EGLDisplay get_platform_display(EGLenum platform, void* native, const EGLAttrib* attribs) {
  (void)native;
  (void)attribs;
  if (platform == EGL_PLATFORM_X11_EXT) platform = EGL_PLATFORM_X11_KHR;
  if (platform == EGL_PLATFORM_GBM_MESA) platform = EGL_PLATFORM_GBM_KHR;
  // EGL_NONE names no platform, so it gets the surfaceless entry and the search below still finds
  // a display.
  if (platform == EGL_NONE) platform = EGL_PLATFORM_SURFACELESS_MESA;
  for (size_t i = 0; i < sizeof displays / sizeof displays[0]; ++i)
    if (displays[i].platform == platform) return (EGLDisplay)&displays[i];
  // A platform outside the table, Wayland for one, gets no display. The error is set directly
  // because this function returns a handle, not an EGLBoolean.
  last_error = EGL_BAD_PARAMETER;
  return EGL_NO_DISPLAY;
}

// Only marks the entry, with no driver to load. A repeat call on an initialised display succeeds
// again and reports the same version.
static EGLBoolean initialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
  struct NoGlDisplay* d = display_of(dpy);
  if (!d) return fail(EGL_BAD_DISPLAY);
  d->initialised = EGL_TRUE;
  // Both pointers may be null; otherwise the caller reads 1.5, which has to stay in step with the
  // EGL_VERSION string in query_string.
  if (major) *major = 1;
  if (minor) *minor = 5;
  return ok();
}

static EGLBoolean terminate(EGLDisplay dpy) {
  struct NoGlDisplay* d = display_of(dpy);
  if (!d) return fail(EGL_BAD_DISPLAY);
  // The entry is static and its handle stays valid: it can be initialised again, but until then
  // configuration and string queries fail with EGL_NOT_INITIALIZED.
  d->initialised = EGL_FALSE;
  return ok();
}

// Two kinds of query share this call: without a display it answers client extensions, with one it
// describes that display. The strings are literals, so the caller never frees them and they
// outlive terminate.
static const char* query_string(EGLDisplay dpy, EGLint name) {
  if (dpy == EGL_NO_DISPLAY) {
    // Client extensions; the platforms come from vendor_string. libglvnd answers eglGetPlatformDisplayEXT.
    if (name == EGL_EXTENSIONS) return "EGL_EXT_platform_base";
    last_error = EGL_BAD_DISPLAY;
    return NULL;
  }
  struct NoGlDisplay* d = display_of(dpy);
  if (!d) {
    last_error = EGL_BAD_DISPLAY;
    return NULL;
  }
  if (!d->initialised) {
    last_error = EGL_NOT_INITIALIZED;
    return NULL;
  }
  last_error = EGL_SUCCESS;
  switch (name) {
    case EGL_VENDOR: return "no GL (software drawing)";
    case EGL_VERSION: return "1.5";
    case EGL_CLIENT_APIS: return "OpenGL OpenGL_ES";
    case EGL_EXTENSIONS: return "";
  }
  last_error = EGL_BAD_PARAMETER;
  return NULL;
}

// Shared by get_configs and choose_config. A count of zero with EGL_TRUE is a valid EGL answer, so
// callers see a working display on which nothing matched, not a broken one.
static EGLBoolean no_configs(EGLDisplay dpy, EGLint* num_config) {
  struct NoGlDisplay* d = display_of(dpy);
  if (!d) return fail(EGL_BAD_DISPLAY);
  if (!d->initialised) return fail(EGL_NOT_INITIALIZED);
  // The count is the whole answer, so a null pointer for it is an error, tested after the display
  // and its flag.
  if (!num_config) return fail(EGL_BAD_PARAMETER);
  *num_config = 0;
  return ok();
}

static EGLBoolean get_configs(EGLDisplay dpy, EGLConfig* configs, EGLint size, EGLint* num_config) {
  (void)configs;
  (void)size;
  return no_configs(dpy, num_config);
}

// Attributes are not examined, so even a malformed list gives zero matches and not an error.
static EGLBoolean choose_config(EGLDisplay dpy, const EGLint* attribs, EGLConfig* configs, EGLint size,
                                EGLint* num_config) {
  (void)attribs;
  (void)configs;
  (void)size;
  return no_configs(dpy, num_config);
}

static EGLBoolean get_config_attrib(EGLDisplay dpy, EGLConfig config, EGLint attribute, EGLint* value) {
  (void)config;
  (void)attribute;
  (void)value;
  return no_such(dpy, EGL_BAD_CONFIG);
}

static EGLContext create_context(EGLDisplay dpy, EGLConfig config, EGLContext share, const EGLint* attribs) {
  (void)config;
  (void)share;
  (void)attribs;
  // The result of no_such is dropped: it is called to record the error, and the failure itself
  // travels back as the null handle. The surface, sync and image creators below do the same.
  no_such(dpy, EGL_BAD_CONFIG);
  return EGL_NO_CONTEXT;
}

static EGLBoolean destroy_context(EGLDisplay dpy, EGLContext ctx) {
  (void)ctx;
  return no_such(dpy, EGL_BAD_CONTEXT);
}

static EGLSurface create_window_surface(EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win,
                                        const EGLint* attribs) {
  (void)config;
  (void)win;
  (void)attribs;
  no_such(dpy, EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}

static EGLSurface create_pbuffer_surface(EGLDisplay dpy, EGLConfig config, const EGLint* attribs) {
  (void)config;
  (void)attribs;
  no_such(dpy, EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}

static EGLSurface create_pixmap_surface(EGLDisplay dpy, EGLConfig config, EGLNativePixmapType pixmap,
                                        const EGLint* attribs) {
  (void)config;
  (void)pixmap;
  (void)attribs;
  no_such(dpy, EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}

static EGLSurface create_pbuffer_from_client_buffer(EGLDisplay dpy, EGLenum type, EGLClientBuffer buffer,
                                                    EGLConfig config, const EGLint* attribs) {
  (void)type;
  (void)buffer;
  (void)config;
  (void)attribs;
  no_such(dpy, EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}

static EGLSurface create_platform_window_surface(EGLDisplay dpy, EGLConfig config, void* win,
                                                 const EGLAttrib* attribs) {
  (void)config;
  (void)win;
  (void)attribs;
  no_such(dpy, EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}

static EGLSurface create_platform_pixmap_surface(EGLDisplay dpy, EGLConfig config, void* pixmap,
                                                 const EGLAttrib* attribs) {
  (void)config;
  (void)pixmap;
  (void)attribs;
  no_such(dpy, EGL_BAD_CONFIG);
  return EGL_NO_SURFACE;
}

static EGLBoolean destroy_surface(EGLDisplay dpy, EGLSurface surface) {
  (void)surface;
  return no_such(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean query_surface(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint* value) {
  (void)surface;
  (void)attribute;
  (void)value;
  return no_such(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean surface_attrib(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint value) {
  (void)surface;
  (void)attribute;
  (void)value;
  return no_such(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean query_context(EGLDisplay dpy, EGLContext ctx, EGLint attribute, EGLint* value) {
  (void)ctx;
  (void)attribute;
  (void)value;
  return no_such(dpy, EGL_BAD_CONTEXT);
}

// Releasing (no surfaces, no context) always works; making anything current cannot.
static EGLBoolean make_current(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx) {
  // All three must be empty for a release. The display is not checked, so releasing works even
  // with EGL_NO_DISPLAY; a surface or context given alone goes to the failure below.
  if (draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE && ctx == EGL_NO_CONTEXT) return ok();
  return no_such(dpy, EGL_BAD_CONTEXT);
}

static EGLBoolean swap_buffers(EGLDisplay dpy, EGLSurface surface) {
  (void)surface;
  return no_such(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean copy_buffers(EGLDisplay dpy, EGLSurface surface, EGLNativePixmapType target) {
  (void)surface;
  (void)target;
  return no_such(dpy, EGL_BAD_SURFACE);
}

// The interval applies to the current context's surface, and no context can be current, hence
// EGL_BAD_CONTEXT instead of a surface error.
static EGLBoolean swap_interval(EGLDisplay dpy, EGLint interval) {
  (void)interval;
  return no_such(dpy, EGL_BAD_CONTEXT);
}

static EGLBoolean bind_tex_image(EGLDisplay dpy, EGLSurface surface, EGLint buffer) {
  (void)surface;
  (void)buffer;
  return no_such(dpy, EGL_BAD_SURFACE);
}

static EGLBoolean release_tex_image(EGLDisplay dpy, EGLSurface surface, EGLint buffer) {
  (void)surface;
  (void)buffer;
  return no_such(dpy, EGL_BAD_SURFACE);
}

// Serves eglWaitClient, eglWaitGL and eglReleaseThread: with no context there is no rendering to
// finish, and the only thread state is the error, which ok() resets.
static EGLBoolean nothing_to_wait_for(void) { return ok(); }
static EGLBoolean wait_native(EGLint engine) {
  (void)engine;
  return ok();
}

static EGLSync create_sync(EGLDisplay dpy, EGLenum type, const EGLAttrib* attribs) {
  (void)type;
  (void)attribs;
  no_such(dpy, EGL_BAD_MATCH);
  return EGL_NO_SYNC;
}

// create_sync gives out only EGL_NO_SYNC, so whatever sync arrives here is invalid, which EGL
// reports as a bad parameter.
static EGLBoolean destroy_sync(EGLDisplay dpy, EGLSync sync) {
  (void)sync;
  return no_such(dpy, EGL_BAD_PARAMETER);
}

static EGLint client_wait_sync(EGLDisplay dpy, EGLSync sync, EGLint flags, EGLTime timeout) {
  (void)sync;
  (void)flags;
  (void)timeout;
  no_such(dpy, EGL_BAD_PARAMETER);
  // The return type is an EGLint status, and EGL_FALSE is its failure value. The timeout is never
  // waited for.
  return EGL_FALSE;
}

static EGLBoolean get_sync_attrib(EGLDisplay dpy, EGLSync sync, EGLint attribute, EGLAttrib* value) {
  (void)sync;
  (void)attribute;
  (void)value;
  return no_such(dpy, EGL_BAD_PARAMETER);
}

static EGLBoolean wait_sync(EGLDisplay dpy, EGLSync sync, EGLint flags) {
  (void)sync;
  (void)flags;
  return no_such(dpy, EGL_BAD_PARAMETER);
}

static EGLImage create_image(EGLDisplay dpy, EGLContext ctx, EGLenum target, EGLClientBuffer buffer,
                             const EGLAttrib* attribs) {
  (void)ctx;
  (void)target;
  (void)buffer;
  (void)attribs;
  no_such(dpy, EGL_BAD_PARAMETER);
  return EGL_NO_IMAGE;
}

static EGLBoolean destroy_image(EGLDisplay dpy, EGLImage image) {
  (void)image;
  return no_such(dpy, EGL_BAD_PARAMETER);
}

// Reading clears: after one failure the first call gives its error and the second gives
// EGL_SUCCESS.
static EGLint get_error(void) {
  const EGLint error = last_error;
  last_error = EGL_SUCCESS;
  return error;
}

// ------------------------------------------------------------------------------- libglvnd's side

static const struct {
  const char* name;
  // Stored without a type, so each function must keep the exact signature of its EGL entry point;
  // nothing checks it after the cast.
  void* function;
} kEntryPoints[] = {
    {"eglBindTexImage", (void*)bind_tex_image},
    {"eglChooseConfig", (void*)choose_config},
    {"eglClientWaitSync", (void*)client_wait_sync},
    {"eglCopyBuffers", (void*)copy_buffers},
    {"eglCreateContext", (void*)create_context},
    {"eglCreateImage", (void*)create_image},
    {"eglCreatePbufferFromClientBuffer", (void*)create_pbuffer_from_client_buffer},
    {"eglCreatePbufferSurface", (void*)create_pbuffer_surface},
    {"eglCreatePixmapSurface", (void*)create_pixmap_surface},
    {"eglCreatePlatformPixmapSurface", (void*)create_platform_pixmap_surface},
    {"eglCreatePlatformWindowSurface", (void*)create_platform_window_surface},
    {"eglCreateSync", (void*)create_sync},
    {"eglCreateWindowSurface", (void*)create_window_surface},
    {"eglDestroyContext", (void*)destroy_context},
    {"eglDestroyImage", (void*)destroy_image},
    {"eglDestroySurface", (void*)destroy_surface},
    {"eglDestroySync", (void*)destroy_sync},
    {"eglGetConfigAttrib", (void*)get_config_attrib},
    {"eglGetConfigs", (void*)get_configs},
    {"eglGetError", (void*)get_error},
    {"eglGetSyncAttrib", (void*)get_sync_attrib},
    {"eglInitialize", (void*)initialize},
    {"eglMakeCurrent", (void*)make_current},
    {"eglQueryContext", (void*)query_context},
    {"eglQueryString", (void*)query_string},
    {"eglQuerySurface", (void*)query_surface},
    {"eglReleaseTexImage", (void*)release_tex_image},
    {"eglReleaseThread", (void*)nothing_to_wait_for},
    {"eglSurfaceAttrib", (void*)surface_attrib},
    {"eglSwapBuffers", (void*)swap_buffers},
    {"eglSwapInterval", (void*)swap_interval},
    {"eglTerminate", (void*)terminate},
    {"eglWaitClient", (void*)nothing_to_wait_for},
    {"eglWaitGL", (void*)nothing_to_wait_for},
    {"eglWaitNative", (void*)wait_native},
    {"eglWaitSync", (void*)wait_sync},
};

// A name outside the table gives NULL. eglGetPlatformDisplay is not listed, since libglvnd reaches
// it through the getPlatformDisplay import.
static void* get_proc_address(const char* name) {
  for (size_t i = 0; i < sizeof kEntryPoints / sizeof kEntryPoints[0]; ++i)
    if (strcmp(kEntryPoints[i].name, name) == 0) return kEntryPoints[i].function;
  return NULL;
}

// No extension functions of our own, so nothing for libglvnd to dispatch to us by index.
static void* get_dispatch_address(const char* name) {
  (void)name;
  return NULL;
}
static void set_dispatch_index(const char* name, int index) {
  (void)name;
  (void)index;
}

// Accepts OpenGL ES and desktop OpenGL and refuses others, OpenVG for one. A caller is stopped
// later, when it finds no configuration.
static EGLBoolean supports_api(EGLenum api) { return api == EGL_OPENGL_ES_API || api == EGL_OPENGL_API; }

static const char* vendor_string(int name) {
  // This list must agree with the displays table: a platform named here without an entry there
  // would be offered and then refused with EGL_BAD_PARAMETER.
  if (name == __EGL_VENDOR_STRING_PLATFORM_EXTENSIONS)
    return "EGL_KHR_platform_x11 EGL_EXT_platform_x11 EGL_MESA_platform_surfaceless EGL_KHR_platform_gbm "
           "EGL_MESA_platform_gbm";
  return NULL;
}

EXPORT EGLBoolean __egl_Main(uint32_t version, const __EGLapiExports* exports, __EGLvendorInfo* vendor,
                             __EGLapiImports* imports) {
  (void)exports;
  (void)vendor;
  // The major version must match exactly, as it governs the binary interface. A mismatch returns
  // before imports is written; minor differences are accepted.
  if (EGL_VENDOR_ABI_GET_MAJOR_VERSION(version) != EGL_VENDOR_ABI_MAJOR_VERSION) return EGL_FALSE;
  imports->getPlatformDisplay = get_platform_display;
  imports->getSupportsAPI = supports_api;
  imports->getVendorString = vendor_string;
  imports->getProcAddress = get_proc_address;
  imports->getDispatchAddress = get_dispatch_address;
  imports->setDispatchIndex = set_dispatch_index;
  return EGL_TRUE;
}
