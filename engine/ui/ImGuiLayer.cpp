/*
 * Runs the interface on a private ImGui context and draws it with OpenGL. Construction sets up the
 * key map, fonts and style without touching GL; Init later builds the shader, the buffers and the
 * font texture from that atlas. Each frame, key and text events go into the context, BuildFrame
 * turns input and the widget tree into draw lists, and Render sends those lists to GL. The context
 * is current only by explicit switching, so each entry point selects it before calling ImGui.
 */
#include "engine/ui/ImGuiLayer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_freetype.h>

#include <cstdint>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/render/Gl.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawContext.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

const char* ImGuiLayer::kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* ImGuiLayer::kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

namespace {

// Basic Latin, Latin-1 Supplement and Latin Extended-A (ã, ç, é, õ, ...), general punctuation
// (dashes, ellipsis, the zero-width space), currency signs, arrows and geometric shapes (▶ ●).
const ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x2000, 0x206F, 0x20A0, 0x20CF,
                                0x2190, 0x21FF, 0x25A0, 0x25FF, 0};
// Glyphs are rasterised large and drawn smaller, so text stays crisp at every canvas scale.
constexpr float kAtlasFontPx = 56;

ImVec4 V(Color c) {
    return ImVec4(c.r, c.g, c.b, c.a);
}

// Attribute locations 0, 1 and 2 must match the pointers that Render sets up for ImDrawVert.
const char* kVertex = R"(
layout(location = 0) in vec2 Position;
layout(location = 1) in vec2 UV;
layout(location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main() {
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0.0, 1.0);
}
)";
// Text and sprites share this shader: the vertex colour tints whatever texture the draw command
// binds.
const char* kFragment = R"(
uniform sampler2D Texture;
in vec2 Frag_UV;
in vec4 Frag_Color;
layout(location = 0) out vec4 Out_Color;
void main() {
    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);
}
)";

void SetClipboard(void*, const char* text) {
    SDL_SetClipboardText(text);
}
// ImGui expects a pointer it need not free, so the text is copied into a static string before
// SDL's copy is released. The pointer holds until the next call; a null from SDL becomes an empty
// string.
const char* GetClipboard(void*) {
    static std::string keep;
    char* t = SDL_GetClipboardText();
    keep = t ? t : "";
    SDL_free(t);
    return keep.c_str();
}

}  // namespace

ImGuiLayer::ImGuiLayer() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    // With no file names, ImGui neither loads nor saves window settings or a log on disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "moto_sdl";
    io.BackendRendererName = "moto_gl3";
    io.SetClipboardTextFn = SetClipboard;
    io.GetClipboardTextFn = GetClipboard;
    // The mapped values are SDL scancodes because HandleSdlEvent indexes KeysDown by scancode;
    // both sides must keep the same numbering.
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
    // Both calls work on the current context, so they must come after ctx_ is selected and before
    // the previous one is put back.
    LoadFonts();
    ApplyStyle();
    // Another context that was in use stays in use; if there was none, the new one remains
    // current.
    ImGui::SetCurrentContext(previous ? previous : ctx_);
}

ImGuiLayer::~ImGuiLayer() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx_);
    // GL objects can be deleted only while a GL context is current. If the window's context has
    // already gone, the deletes are skipped.
    if (glReady_ && window_ && SDL_GL_GetCurrentContext()) DestroyDeviceObjects();
    ImGui::DestroyContext(ctx_);
    // When ctx_ itself was current, restoring it would leave ImGui pointing at freed memory.
    if (previous != ctx_) ImGui::SetCurrentContext(previous);
}

// Fills the atlas before any GL exists; CreateDeviceObjects uploads it later, so a font added
// after that would not be in the texture.
void ImGuiLayer::LoadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    ImFontConfig cfg;
    cfg.OversampleH = cfg.OversampleV = 1;
    cfg.PixelSnapH = false;
    auto load = [&](const char* path) -> ImFont* {
        // Checked first because ImGui asserts on a font file it cannot open; here a missing file
        // is logged and replaced below.
        if (!std::filesystem::exists(path)) {
            Debug::LogError(Str("interface font \"", path,
                                "\" is missing (install fonts-dejavu-core); accented letters will not show"));
            return nullptr;
        }
        // The atlas keeps the pointer to the glyph ranges rather than a copy, so that table must
        // outlive this call, as its static storage ensures.
        return io.Fonts->AddFontFromFileTTF(path, kAtlasFontPx, &cfg, kGlyphRanges);
    };
    regular_ = load(kFontPath);
    bold_ = load(kBoldFontPath);
    // After these two lines neither pointer is null: a missing regular font becomes ImGui's
    // built-in one, and a missing bold font becomes whatever regular is.
    if (!regular_) regular_ = io.Fonts->AddFontDefault();
    if (!bold_) bold_ = regular_;
    io.FontDefault = regular_;
}

void ImGuiLayer::ApplyStyle() {
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = 18;
    s.ChildRounding = 14;
    s.FrameRounding = 14;
    s.PopupRounding = 14;
    s.GrabRounding = 14;
    s.ScrollbarRounding = 12;
    s.TabRounding = 12;
    s.WindowBorderSize = 0;
    s.FrameBorderSize = 0;
    s.FramePadding = ImVec2(16, 12);
    s.ItemSpacing = ImVec2(14, 12);
    s.GrabMinSize = 28;
    s.ScrollbarSize = 18;
    s.WindowPadding = ImVec2(0, 0);
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = V(theme::kText);
    c[ImGuiCol_TextDisabled] = V(theme::kTextDim);
    c[ImGuiCol_WindowBg] = V(theme::kPanel);
    c[ImGuiCol_PopupBg] = V(theme::kPanel);
    // The three frame states share one colour, so a field looks the same when idle, hovered or
    // active.
    c[ImGuiCol_FrameBg] = V(theme::kTrack);
    c[ImGuiCol_FrameBgHovered] = V(theme::kTrack);
    c[ImGuiCol_FrameBgActive] = V(theme::kTrack);
    c[ImGuiCol_Button] = V(theme::kAccent);
    c[ImGuiCol_ButtonHovered] = V(theme::kAccentLight);
    c[ImGuiCol_ButtonActive] = V(theme::kAccentPressed);
    c[ImGuiCol_SliderGrab] = V(theme::kAccent);
    c[ImGuiCol_SliderGrabActive] = V(theme::kAccentLight);
    c[ImGuiCol_CheckMark] = V(theme::kAccent);
    c[ImGuiCol_TextSelectedBg] = ImVec4(1.0f, 0.52f, 0.08f, 0.35f);
    c[ImGuiCol_Border] = V(theme::kPanelBorder);
    c[ImGuiCol_NavHighlight] = V(theme::kAccent);
}

// Can be called again: once the GL objects exist, a repeat call only replaces the window. After a
// failed build glReady_ stays false, so the next call tries once more.
bool ImGuiLayer::Init(SDL_Window* window) {
    window_ = window;
    if (glReady_) return true;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx_);
    glReady_ = CreateDeviceObjects();
    ImGui::SetCurrentContext(previous);
    return glReady_;
}

bool ImGuiLayer::CreateDeviceObjects() {
    program_ = gl::BuildProgram("interface", kVertex, kFragment);
    // Leaves before any buffer or texture is made, so a retry has nothing to clean up.
    if (!program_) return false;
    locTex_ = glGetUniformLocation(program_, "Texture");
    locProj_ = glGetUniformLocation(program_, "ProjMtx");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);

    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Rasterises the atlas if that has not happened yet and returns it as four bytes per pixel.
    // ImGui owns the pixel memory.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    GLint lastTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    // The GL texture name travels through ImGui as an opaque id; Render casts it back the same way
    // when it binds a command's texture.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture_)));
    return true;
}

void ImGuiLayer::DestroyDeviceObjects() {
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ebo_) glDeleteBuffers(1, &ebo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    // Zeroed names and a cleared flag let Init build everything afresh and make a second call here
    // harmless.
    fontTexture_ = vbo_ = ebo_ = vao_ = program_ = 0;
    glReady_ = false;
}

// Takes only text and key events; the pointer is read from InputModule in BuildFrame.
void ImGuiLayer::HandleSdlEvent(const SDL_Event& e) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_TEXTINPUT:
            io.AddInputCharactersUTF8(e.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int sc = e.key.keysym.scancode;
            if (sc >= 0 && sc < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[sc] = e.type == SDL_KEYDOWN;
            // Modifiers come from SDL's overall state, not from the key in the event, so releasing
            // one Shift while the other is held keeps Shift on.
            SDL_Keymod mod = SDL_GetModState();
            io.KeyShift = (mod & KMOD_SHIFT) != 0;
            io.KeyCtrl = (mod & KMOD_CTRL) != 0;
            io.KeyAlt = (mod & KMOD_ALT) != 0;
            break;
        }
        default:
            break;
    }
    ImGui::SetCurrentContext(previous);
}

// Reports what ImGui decided in the latest built frame, and false before the first one is
// complete.
bool ImGuiLayer::wantsTextInput() const {
    if (!built_) return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx_);
    bool wants = ImGui::GetIO().WantTextInput;
    ImGui::SetCurrentContext(previous);
    return wants;
}

// Must run before Render, which draws the lists finished here. It works without a window too,
// skipping just the SDL text input switch at the end.
void ImGuiLayer::BuildFrame(Engine& engine, int width, int height, float dt) {
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    // Kept at 1 because Render derives its own scale from the framebuffer size.
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui requires a positive time step, so a frame with zero time, as when paused, is reported
    // as 1/60 s.
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;

    // The first finger (or the mouse) is ImGui's pointer, so scripted touches work the fields too.
    auto& in = engine.module<InputModule>();
    Vector2 p = in.mousePosition();
    bool down = in.GetMouseButton(0);
    if (!in.touches().empty()) {
        const Touch& t = in.touches().front();
        p = t.position;
        down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    }
    // A finger arrives and presses at once, but ImGui gives a click to the item that was under
    // the pointer in the previous frame: show it the position one frame before the press.
    bool began = !in.touches().empty() && in.touches().front().phase == TouchPhase::Began;
    // A tap that begins in frame 1 and ends in frame 2 reaches ImGui as position without press in
    // frame 1 and as a press in frame 2; from frame 3 the real state is passed on. Without the
    // delay the press would find no item under the pointer.
    if (began) {
        down = false;
        pressNext_ = true;
    } else if (pressNext_) {
        down = true;  // even if the finger has lifted already: the release follows next frame
        pressNext_ = false;
    }
    // Input has y up and ImGui y down: on a 720 px high screen, y 700 becomes 20.
    io.MousePos = ImVec2(p.x, static_cast<float>(height) - p.y);
    io.MouseDown[0] = down;
    io.MouseWheel = in.mouseScrollDelta().y;

    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // One undecorated window covers the whole screen, and its draw list receives the widgets in
    // the order of the collected items.
    ImGui::Begin("##interface", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
    DrawContext dc;
    dc.list = ImGui::GetWindowDrawList();
    dc.overlay = ImGui::GetForegroundDrawList();
    dc.screenHeight = static_cast<float>(height);
    dc.regular = regular_;
    dc.bold = bold_;
    {
        Engine::Scope scope(engine);
        auto items = engine.module<UiSystem>().CollectItems();
        std::vector<std::pair<Widget*, float>> overlays;
        for (const UiSystem::Item& item : items) {
            // Items may belong to canvases of different scales, so the scale is set again for each
            // one.
            dc.scale = item.canvas->scaleFactor();
            if (item.clipped) dc.PushClip(item.clip);
            for (auto& c : item.object->components()) {
                // An object can carry components that are not widgets, or several widgets; each
                // active widget is drawn under the item's clip.
                auto* w = dynamic_cast<Widget*>(c.get());
                if (!w || !w->isActiveAndEnabled()) continue;
                if (!w->hiddenInDraw) w->Draw(dc);
                // Queued even when hiddenInDraw suppressed the normal drawing. The scale is stored
                // alongside because dc.scale will have moved on by the time overlays are drawn.
                overlays.push_back({w, dc.scale});
            }
            if (item.clipped) dc.PopClip();
        }
        // Overlays wait until every item is drawn and go to the foreground list, so an open
        // dropdown covers later widgets and escapes its item's clip. Redirecting `list` lets the
        // ordinary primitives draw there.
        DrawContext over = dc;
        over.list = dc.overlay;
        for (auto& [w, scale] : overlays) {
            over.scale = scale;
            w->DrawOverlay(over);
        }
    }
    ImGui::End();
    ImGui::Render();
    built_ = true;
    if (window_) {
        // Text input is switched only when the wanted state differs from SDL's, not on every
        // frame; on phones this is what raises and lowers the on-screen keyboard.
        if (io.WantTextInput && !SDL_IsTextInputActive()) SDL_StartTextInput();
        if (!io.WantTextInput && SDL_IsTextInputActive()) SDL_StopTextInput();
    }
}

void ImGuiLayer::Render(int fbWidth, int fbHeight) {
    if (!glReady_ || !built_ || fbWidth <= 0 || fbHeight <= 0) return;
    ImGui::SetCurrentContext(ctx_);
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || data->CmdListsCount == 0) return;

    // Keep the scene renderer's state as it was.
    GLint lastProgram, lastTexture, lastActive, lastVao, lastBuffer, lastViewport[4], lastScissor[4];
    GLint srcRgb, dstRgb, srcA, dstA, eqRgb, eqA;
    glGetIntegerv(GL_CURRENT_PROGRAM, &lastProgram);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &lastActive);
    // Unit 0 is selected before its texture binding is read, since that is the unit the interface
    // draws with; the caller's active unit is already saved.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastBuffer);
    glGetIntegerv(GL_VIEWPORT, lastViewport);
    glGetIntegerv(GL_SCISSOR_BOX, lastScissor);
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstA);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqA);
    GLboolean blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE),
              depth = glIsEnabled(GL_DEPTH_TEST), scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean depthMask;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);

    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends by source alpha, but alpha itself uses a source factor of 1, so an opaque
    // target stays opaque: 0.5 over 1 gives 0.5 + 1 × 0.5 = 1. Using source alpha there would give
    // 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, fbWidth, fbHeight);
    float L = data->DisplayPos.x, R = data->DisplayPos.x + data->DisplaySize.x;
    float T = data->DisplayPos.y, B = data->DisplayPos.y + data->DisplaySize.y;
    // Maps ImGui's y-down display area to clip space. For a 720-high display, y 0 gives 1 (top)
    // and y 720 gives −1; x runs from −1 to 1. Each inner row is one matrix column, which is why
    // the upload does not transpose.
    const float ortho[4][4] = {
        {2.0f / (R - L), 0, 0, 0},
        {0, 2.0f / (T - B), 0, 0},
        {0, 0, -1, 0},
        {(R + L) / (L - R), (T + B) / (B - T), 0, 1},
    };
    glUseProgram(program_);
    glUniform1i(locTex_, 0);
    glUniformMatrix4fv(locProj_, 1, GL_FALSE, &ortho[0][0]);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The index buffer binding is part of the vertex array's state, so vao_ must be bound first.
    // For the same reason, restoring the old vertex array at the end also restores its index
    // buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, uv)));
    // Colours are packed as four bytes; normalising turns 255 into 1.0 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, col)));

    // Framebuffer pixels per display unit: a 1280-wide layout on a 2560-wide framebuffer gives 2.
    // Clip rectangles need it; vertices are scaled by the projection and viewport.
    float sx = fbWidth / data->DisplaySize.x, sy = fbHeight / data->DisplaySize.y;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        // Each list replaces the contents of the same two buffers, so its commands must be drawn
        // before the next list is uploaded.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size * sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list->IdxBuffer.Size * sizeof(ImDrawIdx)), list->IdxBuffer.Data,
                     GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                cmd.UserCallback(list, &cmd);
                continue;
            }
            float x0 = (cmd.ClipRect.x - L) * sx, y0 = (cmd.ClipRect.y - T) * sy;
            float x1 = (cmd.ClipRect.z - L) * sx, y1 = (cmd.ClipRect.w - T) * sy;
            // An empty clip shows nothing, and a negative width or height would be a GL error in
            // glScissor.
            if (x1 <= x0 || y1 <= y0) continue;
            // The scissor box is measured from the bottom left: on a 720 px high framebuffer, a
            // clip from y 100 to 300 starts at 420 and is 200 high.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(fbHeight - y1),
                      static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            // IdxOffset counts indices while GL wants bytes: 300 with 2-byte indices starts at
            // byte 600. VtxOffset is not applied, so the backend must not announce
            // ImGuiBackendFlags_RendererHasVtxOffset.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<intptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
        }
    }

    glUseProgram(static_cast<GLuint>(lastProgram));
    // Rebound while unit 0 is still active, because the saved binding was read from that unit;
    // only then does the caller's unit return.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    glActiveTexture(static_cast<GLenum>(lastActive));
    glBindVertexArray(static_cast<GLuint>(lastVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(lastBuffer));
    glBlendEquationSeparate(static_cast<GLenum>(eqRgb), static_cast<GLenum>(eqA));
    glBlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb), static_cast<GLenum>(srcA),
                        static_cast<GLenum>(dstA));
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_BLEND, blend);
    set(GL_CULL_FACE, cull);
    set(GL_DEPTH_TEST, depth);
    set(GL_SCISSOR_TEST, scissor);
    glDepthMask(depthMask);
    glViewport(lastViewport[0], lastViewport[1], lastViewport[2], lastViewport[3]);
    glScissor(lastScissor[0], lastScissor[1], lastScissor[2], lastScissor[3]);
}

}  // namespace engine::ui
