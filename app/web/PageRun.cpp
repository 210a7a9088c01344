// The frame loop in a web page: the browser calls one frame per animation frame, so the run's
// state lives on the heap instead of in a loop's stack frame. Also the bridge between the
// stored preferences and the browser's persistent storage, and the end of a run, which hands
// the run's files to the page.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Run.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

// Starts copying the in-memory preference file to the browser's storage (IndexedDB). The page
// runs one copy at a time and reports each finished one with moto_prefs_synced.
EM_JS(void, moto_page_sync_prefs, (double upToWrite), {
    if (Module.motoSyncPrefs) Module.motoSyncPrefs(upToWrite);
});

// Tells the page that the run is over, with its exit code.
EM_JS(void, moto_page_run_ended, (int code), {
    if (Module.motoRunEnded) Module.motoRunEnded(code);
});

extern "C" {
// Called by the page when a copy of the preference file has finished.
EMSCRIPTEN_KEEPALIVE void moto_prefs_synced(double upToWrite, int ok, const char* error) {
    PlayerPrefs::PersistDone(static_cast<uint64_t>(upToWrite), ok != 0, error ? error : "");
}
// 1 when every stored write has reached the browser's storage (the page asks before a reload).
EMSCRIPTEN_KEEPALIVE int moto_prefs_persisted() {
    return PlayerPrefs::persisted() ? 1 : 0;
}
// Every stored preference, as --dump-prefs prints them.
EMSCRIPTEN_KEEPALIVE const char* moto_prefs_json() {
    static std::string json;
    json = PlayerPrefs::DumpJson();
    return json.c_str();
}
// How long the frames took: the work of a frame (ms) and the time between frames (ms).
EMSCRIPTEN_KEEPALIVE const char* moto_frame_stats();
// Where a shown control is: {"x", "y", "w", "h"} in screen pixels (y up from the bottom-left),
// with the screen's size; "" when no object of that name is shown or it has no rectangle. Lets
// the page (and a test driving it with real touches) find a control on the canvas.
EMSCRIPTEN_KEEPALIVE const char* moto_control_rect(const char* name);
}

namespace app {
namespace {

struct PageRun {
    explicit PageRun(const Options& o) : options(o), scope(engine), loop{engine, options, {}} {}
    Options options;  // a copy: main's stack is gone once the page's loop runs
    Engine engine;
    Engine::Scope scope;
    RunLoop loop;
};

PageRun* g_run = nullptr;

// Frame times after the first second (loading and shader compiles are not the steady state).
struct FrameStats {
    double started = 0, last = 0, from = 1000;  // ms
    std::vector<double> work, interval;         // ms
} g_frames;

void PageFrame() {
    double begin = emscripten_get_now();
    if (g_frames.started == 0) {
        g_frames.started = begin;
        // The page may ask to count from later (after a script has reached the wanted screen).
        g_frames.from = EM_ASM_DOUBLE({ return Module.motoStatsFrom || 1; }) * 1000;
    }
    bool more = g_run->loop.Step();
    double end = emscripten_get_now();
    if (begin - g_frames.started > g_frames.from) {
        g_frames.work.push_back(end - begin);
        if (g_frames.last > 0) g_frames.interval.push_back(begin - g_frames.last);
    }
    g_frames.last = begin;
    if (more) return;
    emscripten_cancel_main_loop();
    int code = g_run->loop.Finish();
    std::fflush(nullptr);
    moto_page_run_ended(code);
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int Run(const Options& o) {
    PlayerPrefs::SetPersistHook([] { moto_page_sync_prefs(static_cast<double>(PlayerPrefs::writeCount())); });
    // Writes made before the hook (the command line's --pref-*) are copied now.
    if (PlayerPrefs::writeCount() > 0) moto_page_sync_prefs(static_cast<double>(PlayerPrefs::writeCount()));
    g_run = new PageRun(o);
    if (int code = PrepareRun(g_run->engine, g_run->options)) {
        moto_page_run_ended(code);
        return code;
    }
    if (!g_run->loop.platform.Start(g_run->engine, g_run->options)) {
        moto_page_run_ended(1);
        return 1;
    }
    // 0: at the display's rate (requestAnimationFrame). Does not return: main's stack unwinds.
    emscripten_set_main_loop(PageFrame, 0, 1);
    return 0;
}

}  // namespace app

const char* moto_control_rect(const char* name) {
    static std::string out;
    out.clear();
    if (!app::g_run || !name) return out.c_str();
    Engine::Scope scope(app::g_run->engine);
    GameObject* go = GameObject::Find(name);
    auto* rect = go ? go->GetComponent<ui::RectTransform>() : nullptr;
    if (!rect) return out.c_str();
    ui::Rect r = rect->screenRect();
    char buf[256];
    std::snprintf(buf, sizeof buf, "{\"x\": %.1f, \"y\": %.1f, \"w\": %.1f, \"h\": %.1f, \"screenW\": %d, \"screenH\": %d}",
                  r.x, r.y, r.width, r.height, Input::screenWidth(), Input::screenHeight());
    out = buf;
    return out.c_str();
}

const char* moto_frame_stats() {
    static std::string out;
    using app::g_frames;
    double sum = 0;
    for (double w : g_frames.work) sum += w;
    double mean = g_frames.work.empty() ? 0 : sum / static_cast<double>(g_frames.work.size());
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"frames\": %zu, \"workMeanMs\": %.3f, \"workMedianMs\": %.3f, \"workP95Ms\": %.3f, "
                  "\"intervalMedianMs\": %.3f}",
                  g_frames.work.size(), mean, app::Percentile(g_frames.work, 0.5),
                  app::Percentile(g_frames.work, 0.95), app::Percentile(g_frames.interval, 0.5));
    out = buf;
    return out.c_str();
}
