#pragma once
// A perspective camera looking along its object's forward (+z) axis.
//
// Several cameras may exist; the enabled one with the highest depth draws to the screen. The main
// camera is the first enabled camera whose object is tagged "MainCamera". Screen points are in
// pixels from the bottom-left corner of the window; their z is the distance in metres in front of
// the camera (negative behind it).
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Ray.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor };

class Camera final : public Behaviour {
public:
    float fieldOfView = 60.0f;     // degrees, vertical
    float nearClipPlane = 0.3f;    // m
    float farClipPlane = 1000.0f;  // m; the render-distance setting moves it
    float depth = 0.0f;            // the enabled camera with the highest depth draws to the screen
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};  // with SolidColor

    // The first enabled camera tagged "MainCamera" in the current engine, or null.
    static Camera* main();
    // Enabled cameras of the current engine, in the order they were enabled.
    static std::vector<Camera*> allCameras();

    // Size of what the camera draws into: the window, or Screen's headless size.
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height; follows the screen unless set.
    float aspect() const;
    void setAspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_ = 0; }

    Matrix4x4 worldToCameraMatrix() const;  // world to view space, ignoring the object's scale
    Matrix4x4 projectionMatrix() const;     // view space to GL clip space

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;  // x, y in 0..1 across the view
    Vector3 ScreenToWorldPoint(Vector3 screen) const;   // screen.z: distance in front of the camera (m)
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    float aspect_ = 0;  // 0: follow the screen
    bool registered_ = false;
};

}  // namespace engine
