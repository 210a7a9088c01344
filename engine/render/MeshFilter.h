#pragma once
// Holds the mesh that the MeshRenderer on the same object draws.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter final : public Component {
public:
    // The mesh shared with every other filter that uses it.
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void setSharedMesh(std::shared_ptr<Mesh> m) {
        mesh_ = std::move(m);
        owned_ = false;
    }
    // This filter's own mesh: on first use a copy of the shared one is made, so editing it changes
    // no other object.
    const std::shared_ptr<Mesh>& mesh() {
        if (mesh_ && !owned_) {
            mesh_ = std::make_shared<Mesh>(*mesh_);
            mesh_->name += " (Instance)";
        }
        owned_ = true;
        return mesh_;
    }
    void setMesh(std::shared_ptr<Mesh> m) {
        mesh_ = std::move(m);
        owned_ = true;
    }

private:
    std::shared_ptr<Mesh> mesh_;
    bool owned_ = false;
};

}  // namespace engine
