#pragma once
// Scenes by build index and name. Loading happens at the end of the frame: work after the request
// in the same frame still runs in the old scene. Objects kept across loads survive.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

struct Scene {
    std::string name;
    int buildIndex = -1;
    int handle = 0;  // increases with every load
    bool IsValid() const { return buildIndex >= 0; }
};

class AsyncOperation {
public:
    float progress() const { return progress_; }  // 0..1; holds at 0.9 until activation is allowed
    bool isDone() const { return isDone_; }
    bool allowSceneActivation = true;

private:
    friend class SceneManager;
    friend class Engine;
    float progress_ = 0;
    bool isDone_ = false;
    int sceneIndex_ = -1;
    int framesWaited_ = 0;
};

enum class LoadSceneMode { Single };

class SceneManager {
public:
    using Builder = std::function<void()>;
    // Registers the builder of a scene for the current engine.
    static void Register(int buildIndex, std::string name, Builder builder);
    static int sceneCountInBuildSettings();
    static void LoadScene(int buildIndex);
    static void LoadScene(const std::string& name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static Scene GetActiveScene();
    static int IndexOf(const std::string& name);  // -1 when no scene has that name
    static Event<Scene, LoadSceneMode>& sceneLoaded();
};

}  // namespace engine
