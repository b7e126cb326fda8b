#include "main/chime.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>

#include <gst/gst.h>

#include "framework/gobj.h"

namespace vantle::app {

namespace fs = std::filesystem;

namespace {

std::atomic<int> g_playing{0};

struct GstUnref {
  void operator()(gpointer p) const { gst_object_unref(p); }
};
using ElementPtr = std::unique_ptr<GstElement, GstUnref>;
using BusPtr = std::unique_ptr<GstBus, GstUnref>;

// GStreamer is set up once per process; a failure is remembered and answered every time.
const std::string& gstreamer_ready() {
  static std::string error;
  static std::once_flag once;
  std::call_once(once, [] {
    framework::ErrorOut err;
    if (!gst_init_check(nullptr, nullptr, err.out())) error = err ? err.message() : std::string("GStreamer could not start.");
  });
  return error;
}

std::string factory_name(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

// True when an auto-detecting sink settled on a silent stand-in because no real output answered.
bool only_silent_output(GstElement* sink) {
  if (!GST_IS_BIN(sink)) return false;
  bool any = false;
  bool silent = true;
  GstIterator* it = gst_bin_iterate_elements(GST_BIN(sink));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    any = true;
    if (factory_name(GST_ELEMENT(g_value_get_object(&item))) != "fakesink") silent = false;
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return any && silent;
}

// The first error message waiting on the bus, if any.
std::string pending_error(GstBus* bus) {
  GstMessage* msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  if (!msg) return {};
  framework::ErrorOut err;
  gst_message_parse_error(msg, err.out(), nullptr);
  gst_message_unref(msg);
  return err ? err.message() : std::string();
}

// Owned by the bus watch: stops and frees the pipeline when the watch goes away.
void release_pipeline(gpointer data) {
  auto* pipeline = static_cast<GstElement*>(data);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  g_playing.fetch_sub(1);
}

gboolean on_bus_message(GstBus*, GstMessage* msg, gpointer) {
  switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
      return G_SOURCE_REMOVE;  // the chime is over (or cannot go on): release_pipeline runs
    default:
      return G_SOURCE_CONTINUE;
  }
}

}  // namespace

std::string_view chime_file(std::string_view kind) {
  return kind == "break" ? "sounds/break.wav" : "sounds/bell.wav";
}

ChimePlayer::ChimePlayer(fs::path resources, std::string sink_factory)
    : resources_(std::move(resources)), sink_factory_(std::move(sink_factory)) {}

int ChimePlayer::playing() { return g_playing.load(); }

std::optional<std::string> ChimePlayer::play(std::string_view kind) const {
  const fs::path file = resources_ / fs::path(std::string(chime_file(kind)));
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    return "The chime sound " + file.string() + " is missing" + (ec ? ": " + ec.message() : ".");
  }
  if (const std::string& err = gstreamer_ready(); !err.empty()) return err;

  ElementPtr sink(gst_element_factory_make(sink_factory_.c_str(), nullptr));
  if (!sink) return std::string(kNoAudioOutput);
  gst_object_ref_sink(sink.get());
  // Opening the output now tells at once whether there is one, so the page can use its own sound.
  if (gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE ||
      only_silent_output(sink.get())) {
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return std::string(kNoAudioOutput);
  }

  ElementPtr pipeline(gst_element_factory_make("playbin", nullptr));
  if (!pipeline) {
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return std::string("Sound playback is not available (the GStreamer playbin is missing).");
  }
  gst_object_ref_sink(pipeline.get());
  gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
  if (!uri) {
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return "The chime sound " + file.string() + " cannot be named as a URI.";
  }
  g_object_set(pipeline.get(), "uri", uri, "audio-sink", sink.get(), nullptr);
  g_free(uri);

  BusPtr bus(gst_element_get_bus(pipeline.get()));
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    std::string why = pending_error(bus.get());
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return "The chime could not be played" + (why.empty() ? std::string(".") : ": " + why);
  }
  g_playing.fetch_add(1);
  // The watch keeps the pipeline until the sound ends or fails; then release_pipeline frees it.
  GstElement* playing = pipeline.release();
  if (gst_bus_add_watch_full(bus.get(), G_PRIORITY_DEFAULT, on_bus_message, playing, release_pipeline) == 0) {
    release_pipeline(playing);
    return std::string("The chime could not be played: its end could not be watched.");
  }
  return std::nullopt;
}

}  // namespace vantle::app
