#pragma once
// Draws the interface of an engine with Dear ImGui into the current GL context: the game's
// fonts (DejaVu Sans with the Latin-1 and Latin Extended-A ranges, so Portuguese renders) and
// style, pointer input from the engine's input module, keyboard and text from SDL events for
// text entry, and a small OpenGL 3.3 / GLES 3.0 renderer. The window glue (UiRenderer) owns
// one; tests may drive one directly on a window of their own.
#include <cstdint>

union SDL_Event;
struct ImGuiContext;
struct ImFont;
struct SDL_Window;

namespace engine {
class Engine;
}

namespace engine::ui {

class ImGuiLayer {
public:
    ImGuiLayer();
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // Needs the GL context current. Returns false (logged) when the GL side cannot start.
    bool Init(SDL_Window* window);
    bool initialized() const { return glReady_; }
    // Keyboard and text for text entry; pointer input comes from the input module.
    void HandleSdlEvent(const SDL_Event& e);
    // Builds the frame's picture of every shown canvas of `engine`: width and height in pixels.
    void BuildFrame(Engine& engine, int width, int height, float deltaTime);
    // Draws the picture built last into the current framebuffer.
    void Render(int framebufferWidth, int framebufferHeight);
    // True while a text field is being edited (the platform keyboard should show).
    bool wantsTextInput() const;

    static const char* kFontPath;
    static const char* kBoldFontPath;

private:
    void LoadFonts();
    void ApplyStyle();
    bool CreateDeviceObjects();
    void DestroyDeviceObjects();

    ImGuiContext* ctx_ = nullptr;
    SDL_Window* window_ = nullptr;
    ImFont* regular_ = nullptr;
    ImFont* bold_ = nullptr;
    bool glReady_ = false;
    bool built_ = false;
    bool pressNext_ = false;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, fontTexture_ = 0;
    int locTex_ = -1, locProj_ = -1;
};

}  // namespace engine::ui
