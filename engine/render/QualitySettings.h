#pragma once
// Graphics quality for the whole application: a few named levels, from 0 (high) to 2 (low), and a
// switch that turns every shadow off. Changes apply from the next rendered frame.
#include <string>
#include <vector>

namespace engine {

struct QualityLevel {
    std::string name;
    int shadowResolution;    // px, side of the sun's square shadow map
    float shadowDistance;    // m, how far from the camera shadows are drawn
    int antiAliasing;        // MSAA samples per pixel: 0 (off), 2, 4
    float detailCullPixels;  // px, objects whose projected size is below this are not drawn (0: none)
    int softShadowTaps;      // looks into the shadow map per pixel for soft shadows: 4 (smoother) or 1
    float lodPixels;         // px, a renderer's simpler mesh is drawn where what it leaves out is
                             // smaller, and its details (Renderer::detailSize) go where they are
};

class QualitySettings {
public:
    static const std::vector<QualityLevel>& levels();
    static std::vector<std::string> names();
    static int GetQualityLevel();
    // Out-of-range levels are refused with an error and the current level stays.
    static bool SetQualityLevel(int index);
    static const QualityLevel& current();

    // Off: no light casts shadows, whatever its own setting.
    static bool shadows();
    static void setShadows(bool on);
};

}  // namespace engine
