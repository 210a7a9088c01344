#include "engine/render/QualitySettings.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
// "Média" draws without multisampling: on a software renderer two samples a pixel cost about
// three times the fragment work of one. "Alta" leaves nothing out and takes a simpler far mesh
// only where the difference is under half a pixel.
const std::vector<QualityLevel> kLevels = {
    {"Alta", 2048, 80.0f, 4, 0.0f, 4, 0.5f},
    {"Média", 1024, 50.0f, 0, 1.0f, 1, 1.0f},
    {"Baixa", 512, 30.0f, 0, 3.0f, 1, 1.5f},
};
// Medium is the starting level: sharp enough on a phone and cheap enough for most of them.
int level = 1;
bool shadowsOn = true;
}  // namespace

const std::vector<QualityLevel>& QualitySettings::levels() {
    return kLevels;
}

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (auto& l : kLevels) out.push_back(l.name);
    return out;
}

int QualitySettings::GetQualityLevel() {
    return level;
}

bool QualitySettings::SetQualityLevel(int index) {
    if (index < 0 || index >= static_cast<int>(kLevels.size())) {
        Debug::LogError(Str("QualitySettings: there is no quality level ", index, " (levels are 0 to ",
                            kLevels.size() - 1, "); staying at ", level));
        return false;
    }
    level = index;
    return true;
}

const QualityLevel& QualitySettings::current() {
    // No range check is needed: level starts at 1 and SetQualityLevel() stores only indexes it has
    // checked against the table.
    return kLevels[static_cast<size_t>(level)];
}

bool QualitySettings::shadows() {
    return shadowsOn;
}
void QualitySettings::setShadows(bool on) {
    shadowsOn = on;
}

}  // namespace engine
