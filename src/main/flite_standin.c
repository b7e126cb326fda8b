/* The stand-in for the speech synthesizer (flite) in WebKit's web and network processes, which map
 * flite's thirteen libraries only because libwebkit2gtk names them: the app's pages never speak. The
 * functions libwebkit2gtk takes from flite are generated beside this file (cmake/FliteStandins.cmake);
 * the ones that hand out objects answer with silence, never with nothing: WebKit lists every voice it
 * registered by name and makes the first the default without checking, so a voice of the name flite
 * gives it, which says nothing, and a wave of one silent sample. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

/* The leading members of flite's cst_voice and cst_wave, the only ones WebKit reads. */
typedef struct {
  const char *name;
  void *features;
  void *ffunctions;
  void *utt_init;
} standin_voice_t;

typedef struct {
  const char *type;
  int sample_rate;
  int num_samples;
  int num_channels;
  short *samples;
} standin_wave_t;

static short silence[1];

void *standin_voice(const char *name);

void *standin_voice(const char *name) {
  standin_voice_t *voice = calloc(1, sizeof *voice);
  if (voice) voice->name = name;
  return voice;
}

void delete_voice(void *voice) { free(voice); }

int flite_init(void) { return 0; }

int flite_add_lang(const char *name, void (*lang_init)(void *), void *(*lex_init)(void)) {
  (void)name;
  (void)lang_init;
  (void)lex_init;
  return 1;
}

void usenglish_init(void *voice) { (void)voice; }

void *cmulex_init(void) { return NULL; }

void *flite_text_to_wave(const char *text, void *voice) {
  (void)text;
  (void)voice;
  standin_wave_t *wave = calloc(1, sizeof *wave);
  if (!wave) return NULL;
  wave->type = "riff";
  wave->sample_rate = 16000;
  wave->num_samples = 1;
  wave->num_channels = 1;
  wave->samples = silence;
  return wave;
}

void cst_wave_resample(void *wave, int rate) {
  standin_wave_t *w = wave;
  if (w) w->sample_rate = rate;
}

void delete_wave(void *wave) { free(wave); }

/* The app puts this folder first on the loader's search path of WebKit's processes; once the loader
 * has found it here, the process's own children (GStreamer's plug-in scanner, say) get the path as it
 * was before, so nothing else ever loads these. Runs before the process's own code, on its one thread. */
__attribute__((constructor)) static void forget_own_folder(void) {
  Dl_info info;
  if (!dladdr((void *)&forget_own_folder, &info) || !info.dli_fname) return;
  const char *slash = strrchr(info.dli_fname, '/');
  const char *path = getenv("LD_LIBRARY_PATH");
  if (!slash || !path) return;
  const size_t length = (size_t)(slash - info.dli_fname);
  if (strncmp(path, info.dli_fname, length) != 0) return;
  if (path[length] == '\0')
    unsetenv("LD_LIBRARY_PATH");
  else if (path[length] == ':')
    setenv("LD_LIBRARY_PATH", path + length + 1, 1);
}
