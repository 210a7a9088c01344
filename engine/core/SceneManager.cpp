/*
 * Forwards scene registration, lookup and loading to the current engine and keeps no state of its
 * own. Loads by name first turn the name into a build index, then take the same path as loads by
 * index. An unknown name stops there: an error is logged, sceneLoadFailed is raised and no load is
 * requested.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Engine.h"

namespace engine {

void SceneManager::Register(int buildIndex, std::string name, Builder builder) {
    Engine::current().RegisterScene(buildIndex, std::move(name), std::move(builder));
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(Engine::current().scenes().size()); }

// Searches in list order, so if two scenes share a name the first one is found.
int SceneManager::IndexOf(const std::string& name) {
    for (auto& s : Engine::current().scenes())
        if (s.name == name) return s.buildIndex;
    return -1;
}

void SceneManager::LoadScene(int buildIndex) { Engine::current().RequestSceneLoad(buildIndex); }

void SceneManager::LoadScene(const std::string& name) {
    int index = IndexOf(name);
    if (index < 0) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been registered");
        Engine::current().sceneLoadFailed.Invoke(name);
        return;
    }
    LoadScene(index);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    // Shared between the caller and the engine's request, so the caller can watch progress or hold
    // back activation.
    auto op = std::make_shared<AsyncOperation>();
    Engine::current().RequestSceneLoad(buildIndex, op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    int index = IndexOf(name);
    if (index < 0) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been registered");
        Engine::current().sceneLoadFailed.Invoke(name);
        return std::make_shared<AsyncOperation>();
    }
    return LoadSceneAsync(index);
}

Scene SceneManager::GetActiveScene() { return Engine::current().activeScene(); }
Event<Scene, LoadSceneMode>& SceneManager::sceneLoaded() { return Engine::current().sceneLoaded; }

}  // namespace engine
