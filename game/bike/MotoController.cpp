/*
 * Rides a bike from the rider's controls on the peer that owns it, while the other peers make its
 * bodies kinematic and turn the visible parts from replicated values. Start collects the bodies
 * and joints the steps rely on and switches the component off when a required one is missing. Each
 * physics step then works out speed and gear, pushes the bike, trims tyre grip, probes the ground,
 * sets the orientation and adds wheelie torques. Update refreshes the wheelie flags once a frame,
 * and the physics steps that follow read them.
 */
#include "game/bike/MotoController.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/bike/NameLabel.h"
#include "game/bike/PlayerText.h"
#include "game/player/LocalPlayer.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

// The event is built at first use, so a listener can subscribe before a bike exists.
Event<MotoController*>& MotoController::ownerReady() {
    static Event<MotoController*> e;
    return e;
}

float MotoController::GetSpeed() const { return rb ? rb->velocity().magnitude() : 0.0f; }

// With the toggle on, takes the body's current roll in degrees as the base to which Orient adds
// the lean; with it off, the last roll taken stays in force.
float MotoController::GroundConformity(bool toggle) {
    if (toggle) groundZ_ = transform()->eulerAngles().z;
    return groundZ_;
}

// Holds currentGear at 0 for the wait: while changeGear_ is false, OwnerStep does not write the
// gear back, and a gear of 0 cancels the rear wheel's torque. The push on the body does not depend
// on currentGear and goes on.
Routine MotoController::GearChange(float time) {
    changeGear_ = false;
    engineSettings.currentGear = 0;
    co_await WaitForSeconds(time);
    changeGear_ = true;
}

// Takes away a share of the velocity at once: at 20 m/s a share of 0.25 leaves 15 m/s, and 1 stops
// the bike.
void MotoController::SlowDown(float share) {
    if (!rb) return;
    Vector3 v = rb->velocity();
    rb->setVelocity(v + (Vector3::zero() - v) * share);
}

void MotoController::Awake() {
    // A bike starts upright, keeping only its heading.
    transform()->setRotation(Quaternion::Euler(0, transform()->eulerAngles().y, 0));
}

void MotoController::Start() {
    console = FindObjectOfType<ChatLog>(true);
    message.OnValueChanged.AddListener(
        [this](const net::FixedString512& previous, const net::FixedString512& current) {
            AddToConsole(previous, current);
        });
    rb = GetComponent<Rigidbody>();
    if (!rb) {
        Debug::LogError(Str("MotoController on ", gameObject()->name, " needs a Rigidbody on the same object"));
        setEnabled(false);
        return;
    }
    rb->setMaxAngularVelocity(Mathf::Infinity);
    // The orientation code moves the body every step: the wheels come along with each write, and
    // without air control the roll is the controller's alone, so the solver must not fight it.
    rb->setCarryJointedBodies(true);
    if (!airTimeSettings.freestyle) rb->setLockedLocalRotation(LocalAxes::Z);
    Application::setTargetFrameRate(60);
    auto bodyOf = [](const Ref<GameObject>& go) { return go ? go->GetComponent<Rigidbody>() : nullptr; };
    auto jointOf = [](const Ref<GameObject>& go) { return go ? go->GetComponent<ConfigurableJoint>() : nullptr; };
    // The per-step and per-frame code uses these five objects without testing them, so a bike
    // lacking one must not run. Wheel bodies and joints may be null and are tested where they are
    // used.
    if (!motoGeometry.fPhysicsWheel || !motoGeometry.rPhysicsWheel || !motoGeometry.handles ||
        !motoGeometry.fVisualWheel || !motoGeometry.rVisualWheel) {
        Debug::LogError(Str("MotoController on ", gameObject()->name,
                            " is missing wheel or handlebar references in motoGeometry; set them in the bike data"));
        setEnabled(false);
        return;
    }
    fWheelRb = bodyOf(motoGeometry.fPhysicsWheel);
    rWheelRb = bodyOf(motoGeometry.rPhysicsWheel);
    if (motoGeometry.hasSecondary()) secondaryFWheelRb = bodyOf(motoGeometry.secondaryFPhysicsWheel);
    // A limit on angular velocity would also limit how fast the wheels can roll.
    for (Rigidbody* w : {fWheelRb.get(), rWheelRb.get(), secondaryFWheelRb.get()})
        if (w) w->setMaxAngularVelocity(Mathf::Infinity);
    initialHandlesRotation_ = motoGeometry.handles->transform()->localRotation();
    fPhysicsWheelConfigJoint_ = jointOf(motoGeometry.fPhysicsWheel);
    rPhysicsWheelConfigJoint_ = jointOf(motoGeometry.rPhysicsWheel);
    if (motoGeometry.hasSecondary()) secondaryFPhysicsWheelConfigJoint_ = jointOf(motoGeometry.secondaryFPhysicsWheel);

    auto* box = GetComponent<BoxCollider>();
    auto* rSphere = motoGeometry.rPhysicsWheel->GetComponent<SphereCollider>();
    auto* fSphere = motoGeometry.fPhysicsWheel->GetComponent<SphereCollider>();
    // The wheels must not collide with the bike's own box, or the contacts would work against the
    // joints that hold them.
    if (box && rSphere) Physics::IgnoreCollision(rSphere, box, true);
    if (box && fSphere) Physics::IgnoreCollision(fSphere, box, true);

    if (!IsOwner()) {
        // Other peers only show the owner's bike: its bodies follow the replicated pose and the
        // mirrored suspension instead of simulating against them.
        for (Rigidbody* body : GetComponentsInChildren<Rigidbody>(true)) body->setIsKinematic(true);
    }
    if (IsOwner()) {
        playerName.setValue(net::FixedString32(
            playertext::Clean(PlayerPrefs::GetString(prefkeys::kPlayerName, prefkeys::kPlayerNameDefault))));
        // Registered before the event fires, so a listener can already reach the bike through
        // LocalPlayer.
        LocalPlayer::SetBike(this);
        ownerReady().Invoke(this);
    } else if (NamePlateTemplate) {
        NamePlate = Instantiate(NamePlateTemplate, transform());
    }
}

// Null on the owner's own bike, which gets no plate in Start, and wherever no template is set.
NameLabel* MotoController::namePlateLabel() const {
    if (!NamePlate) return nullptr;
    return NamePlate->GetComponentInChildren<NameLabel>(true);
}

void MotoController::AddToConsole(const net::FixedString512&, const net::FixedString512& current) {
    // A value of size 0 or 1 is not shown, so emptying the message adds no line to the chat.
    if (current.size() < 2) return;
    // The panel may not have existed when Start looked for it, so the search is repeated while
    // none is held.
    if (!console) console = FindObjectOfType<ChatLog>(true);
    if (!console) return;
    console->MessageAppend(playertext::Clean(playerName.value().view()) + ": " +
                           playertext::Clean(current.view()));
}

// While the controller rides the bike it writes the roll itself, so the solver holds it; a bike
// whose controller is off (its rider thrown off) falls over as a plain body.
void MotoController::OnEnable() {
    // On the first enable rb is normally still null because Start fetches it, and Start sets this
    // lock itself. Later enables restore here what OnDisable released.
    if (rb && !airTimeSettings.freestyle) rb->setLockedLocalRotation(LocalAxes::Z);
}

void MotoController::OnDisable() {
    if (rb) rb->setLockedLocalRotation(LocalAxes::None);
}

void MotoController::OnDestroy() {
    // Cleared just when it still points here, so a bike destroyed late does not unregister its
    // successor.
    if (LocalPlayer::Bike().get() == this) LocalPlayer::SetBike(nullptr);
    // The name plate is a child of the bike and goes with it; one moved elsewhere is removed here.
    if (NamePlate && !NamePlate->transform()->IsChildOf(transform())) Destroy(NamePlate.get());
}

void MotoController::FixedUpdate() {
    if (!rb) return;
    const float dt = Time::fixedDeltaTime();
    // The rim turns by the rear wheel's replicated speed on all peers: 50 rad/s over a 0.02 s step
    // is 50 * 57.3 * 0.02, about 57 degrees.
    if (Transform* front = motoGeometry.fVisualWheel->transform(); front->childCount() > 0)
        front->GetChild(0)->Rotate(Vector3::right(), deltaAngularVelocity.value() * Mathf::Rad2Deg * dt, Space::Self);
    if (IsOwner()) OwnerStep(dt);
    else OtherStep(dt);
}

void MotoController::OtherStep(float dt) {
    // The name can arrive after the bike: copy it to the plate every step.
    if (NameLabel* label = namePlateLabel()) label->text = playertext::Clean(playerName.value().view());
    const float dav = deltaAngularVelocity.value();
    motoGeometry.rVisualWheel->transform()->Rotate(Vector3::left(), dav * Mathf::Rad2Deg * dt, Space::Self);
    if (motoGeometry.Pedals && rawCustomAccelerationAxis.value() > 0)
        motoGeometry.Pedals->transform()->Rotate(Vector3::left(),
                                                 dav * Mathf::Rad2Deg * motoGeometry.pedalSpeed * dt, Space::Self);
}

// The order decides how old a value is. The drive and centre-of-mass steps use isAirborne and
// stuntMode from the previous step's ground probe, while Orient runs after the probe and sees the
// new ones. The wheel speed read at the top is likewise the one stored at the end of the last
// step.
void MotoController::OwnerStep(float dt) {
    Transform* t = transform();
    const float raw = rawCustomAccelerationAxis.value();
    const float dav = deltaAngularVelocity.value();

    // 1. Pedals turn with the rear wheel while pedalling, unless a trick holds them on a wheelie.
    if (motoGeometry.Pedals && raw > 0 && (activeTrickIndex == -1 || !isOnWheelie))
        motoGeometry.Pedals->transform()->Rotate(Vector3::left(),
                                                 dav * Mathf::Rad2Deg * motoGeometry.pedalSpeed * dt, Space::Self);

    // 2-3. The front wheel follows the handlebar; its joint frame is rebuilt around the new axis.
    motoGeometry.fPhysicsWheel->transform()->setRotation(motoGeometry.handles->transform()->rotation());
    if (fPhysicsWheelConfigJoint_) fPhysicsWheelConfigJoint_->setAxis(Vector3::right());
    if (motoGeometry.hasSecondary()) {
        Vector3 e = t->eulerAngles();
        motoGeometry.secondaryFPhysicsWheel->transform()->setRotation(
            Quaternion::Euler(e.x, e.y + controls.steer * steerAngle.Evaluate(GetSpeed()), 0));
        if (secondaryFPhysicsWheelConfigJoint_) secondaryFPhysicsWheelConfigJoint_->setAxis(Vector3::right());
    }

    // 4. Speed.
    const Vector3 velocity = rb->velocity();
    const float speed = velocity.magnitude();

    // 5. Centre of mass: forward while driving straight, the box's centre in stunt mode.
    if (stuntMode) {
        auto* box = GetComponent<BoxCollider>();
        rb->setCenterOfMass(box ? box->center() : centerOfMassOffset);
    } else {
        // The forward shift is 1 m at the bottom of a gear and 0.5 m at its top, which holds the
        // front down most when a gear begins. Steering or letting go of the throttle removes it.
        float d = (raw > 0 && controls.steer == 0.0f) ? 1.0f - 0.5f * engineSettings.gearRatio : 0.0f;
        rb->setCenterOfMass(centerOfMassOffset + Vector3(0, 0, d));
    }

    // 6-7. Gears: each gear spans numOfGears m/s; a change cuts the drive for 0.15 s.
    if (currGear_ != prevGear_) StartCoroutine(GearChange(0.15f));
    prevGear_ = currGear_;
    const int n = Mathf::Max(1, engineSettings.numOfGears);
    // With n = 5, 12 m/s gives p = 3.4: gear 3 at ratio 0.4. Standstill gives gear 1 at ratio 0,
    // and from 25 m/s up the clamps hold gear 5 at ratio 1.
    const float p = (speed + static_cast<float>(n)) / static_cast<float>(n);
    currGear_ = Mathf::Clamp(Mathf::FloorToInt(p), 0, n);
    if (changeGear_) engineSettings.currentGear = currGear_;
    engineSettings.gearRatio = Mathf::Clamp01(p - static_cast<float>(currGear_));

    // 8-12. Drive torque, drive push, reverse push and brake push.
    const Vector3 right = t->right(), forward = t->forward();
    // Clamped to 0..1, the gear is just a switch: fifth gives no more torque than first, and 0
    // during a change gives none. Unlike the pushes on the body, this torque also acts in the air.
    if (raw > 0 && rWheelRb)
        rWheelRb->AddTorque(right * (engineSettings.torque * controls.throttle *
                                     static_cast<float>(Mathf::Clamp(engineSettings.currentGear, 0, 1))),
                            ForceMode::Force);
    if (raw > 0 && !isAirborne) rb->AddForce(forward * engineSettings.accelerationCurve.Evaluate(engineSettings.gearRatio));
    // A braking bike slower than reversingSpeed gets this half push and the double push below
    // together, 2.5 times the curve's value.
    if (speed < engineSettings.reversingSpeed && raw < 0 && !isAirborne)
        rb->AddForce(-forward * (engineSettings.accelerationCurve.Evaluate(controls.throttle) * 0.5f));
    // Rolling back at up to 5 m/s does not count as reversing yet, so the double push also helps
    // the bike to start backwards.
    isReversing = t->InverseTransformDirection(velocity).z < -5.0f;
    if (raw < 0 && !isReversing && !isAirborne)
        rb->AddForce(-forward * (engineSettings.accelerationCurve.Evaluate(controls.throttle) * 2.0f));

    // 13.
    pickUpSpeed.setValue(Mathf::Min(speed * 0.2f, 1.0f));

    // 14. Handlebar.
    if (!disableHandles) {
        Transform* handles = motoGeometry.handles->transform();
        if (isOnWheelie && Mathf::Abs(controls.steer) <= 0.1f) {
            // The limit is tested before the angle grows, so the last step may pass it slightly:
            // 30 degrees per second adds 0.6 in a 0.02 s step. After that the bar stays where it
            // is.
            if (rotationHandle_ <= rotationHandleMax) {
                rotationHandle_ += dt * sensiRotHandle;
                handles->setLocalRotation(Quaternion::AngleAxis(rotationHandle_, RotationAxis));
            }
            if (Debug::DebugWanted()) Debug::LogDebug(Str("value max -> ", rotationHandleMax));
        } else {
            // Steering ends the slow turn, and the next one starts from 0 again. On a wheelie the
            // sign flips, so the bar turns opposite to the input.
            rotationHandle_ = 0;
            float s = isOnWheelie ? -controls.steer : controls.steer;
            handles->setLocalRotation(Quaternion::AngleAxis(s * steerAngle.Evaluate(speed), RotationAxis));
        }
    }

    // 15. A second front wheel's visual follows its physics wheel, steered with the bike.
    if (motoGeometry.hasSecondary()) {
        Transform* vis = motoGeometry.secondaryFVisualWheel->transform();
        Transform* phys = motoGeometry.secondaryFPhysicsWheel->transform();
        vis->SetPositionAndRotation(
            phys->position(),
            t->rotation() * Quaternion::Euler(0, controls.steer * steerAngle.Evaluate(speed), 0));
        if (vis->childCount() > 0) vis->GetChild(0)->setLocalRotation(motoGeometry.rPhysicsWheel->transform()->rotation());
    }

    // 16. Lean: full from 10 m/s, none at standstill.
    turnLeanAmount = Mathf::Min(speed * 0.1f, 1.0f) * -leanCurve.Evaluate(customLeanAxis.value());

    // 17-18. Tyre materials and sideways grip.
    if (auto& m = wheelFrictionSettings.fPhysicMaterial) {
        m->staticFriction = wheelFrictionSettings.fFriction.x;
        m->dynamicFriction = wheelFrictionSettings.fFriction.y;
    }
    if (auto& m = wheelFrictionSettings.rPhysicMaterial) {
        m->staticFriction = wheelFrictionSettings.rFriction.x;
        m->dynamicFriction = wheelFrictionSettings.rFriction.y;
    }
    ApplyGrip(fWheelRb.get(), wheelFrictionSettings.fFriction);
    ApplyGrip(rWheelRb.get(), wheelFrictionSettings.rFriction);
    if (motoGeometry.hasSecondary()) ApplyGrip(secondaryFWheelRb.get(), wheelFrictionSettings.fFriction);

    // 19. Ground probe from 1 m above the body.
    if (Physics::Raycast(t->position() + Vector3::up(), Vector3::down(), hit_)) {
        // The ray starts 1 m up, so 1.5 means the body's origin is 0.5 m above the ground. When
        // the ray hits nothing, both flags keep their last values.
        isAirborne = hit_.distance > 1.5f;
        // The threshold is measured from the raised start too: a value of 3 engages stunt mode
        // once the origin is more than 2 m up.
        if (hit_.distance > airTimeSettings.heightThreshold && airTimeSettings.freestyle) {
            stuntMode = true;
            // Applied in each step, so the rotation builds up while the input is held. Throttle
            // raises the nose, the same direction as the wheelie torque; braking lowers it.
            rb->AddTorque(right * (raw * -3.0f * airTimeSettings.airTimeRotationSensitivity), ForceMode::Impulse);
        } else {
            stuntMode = false;
        }
    }

    // 20. Orientation.
    Orient(dt);

    // 21-22. Wheelie torques and the centre-of-mass shift of a raised bike.
    WheelieTorques(speed);
    float angle = WheelieAngle();
    if (angle > angleToAdjustCenter.m_minValue && angle <= angleToAdjustCenter.m_maxValue &&
        controls.throttle < 1.0f && !controls.noseWheelie)
        AdjustCenterOfMass();

    // 23. Rear wheel speed for the other peers.
    if (rWheelRb)
        deltaAngularVelocity.setValue(
            motoGeometry.rPhysicsWheel->transform()->InverseTransformDirection(rWheelRb->angularVelocity()).x);
}

// Reduces a grounded wheel's sideways slide and leaves its other motion alone. Local x is the
// axle, which keeps its direction while the wheel rolls. With friction (1, 1) the factor is 0.5,
// so a 4 m/s slide becomes 2 m/s after one step and 1 m/s after two; a positive sum of 1 or less
// removes nothing.
void MotoController::ApplyGrip(Rigidbody* wheel, Vector2 friction) {
    if (!wheel) return;
    Transform* wt = wheel->transform();
    RaycastHit h;
    if (!Physics::Raycast(wt->position(), Vector3::down(), h) || h.distance >= 0.5f) return;
    Vector3 local = wt->InverseTransformDirection(wheel->velocity());
    local.x *= WheelFrictionSettings::GripFactor(friction);
    wheel->setVelocity(wt->TransformDirection(local));
    hit_ = h;
}

// Without freestyle the roll is set outright, and pitch and heading are kept. With it, the body
// eases towards its target, and in stunt mode nothing is written, so the torques alone turn the
// bike.
void MotoController::Orient(float dt) {
    Transform* t = transform();
    float r = turnLeanAmount + GroundConformity(groundConformity);
    Vector3 e = t->eulerAngles();
    if (!airTimeSettings.freestyle) {
        t->setRotation(Quaternion::Euler(e.x, e.y, r));
    } else if (!stuntMode) {
        // In the air the target pitch is 0, which levels the bike for landing; on the ground the
        // current pitch is kept so that it can follow slopes.
        Quaternion target = isAirborne ? Quaternion::Euler(0, e.y, r) : Quaternion::Euler(e.x, e.y, r);
        // With a sensitivity of 2 and a 0.02 s step, the blend covers 0.04 of the way per step in
        // the air and 0.4 on the ground.
        float rate = isAirborne ? airTimeSettings.groundSnapSensitivity : 10.0f * airTimeSettings.groundSnapSensitivity;
        t->setRotation(Quaternion::Lerp(t->rotation(), target, dt * rate));
    }
}

void MotoController::WheelieTorques(float speed) {
    const Vector3 right = transform()->right();
    if (controls.wheelie && controls.throttle > 0) {
        rb->setAngularDrag(noseWheelieConfig.WheelieDrag);
        wheeliePower = controls.throttle * noseWheelieConfig.WheelieMultiplier;
        // Negative x lifts the front. At throttle 1 and a multiplier of 5 this is 25 rad/s²,
        // whatever the bike's mass, and the raised drag keeps the spin from running away.
        rb->AddRelativeTorque(Vector3(-5.0f * wheeliePower, 0, 0), ForceMode::Acceleration);
    } else {
        // Restored in each step where no wheelie is pulled, so the nose-wheelie branch must come
        // later to put its own drag in place.
        rb->setAngularDrag(2);
    }
    if (isOnWheelie) {
        if (rWheelRb)
            rWheelRb->AddTorque(motoGeometry.rPhysicsWheel->transform()->right() * -noseWheelieConfig.WheelieBrakeForce,
                                ForceMode::Force);
        Wheelie();
        // While the front is up, the nose-wheelie control brings the wheelie down instead of
        // starting a nose wheelie, because the branches exclude each other.
        if (controls.brake || controls.noseWheelie) BreakWheelie();
    } else if (controls.noseWheelie && speed >= noseWheelieConfig.minSpeedToNoseWheelie) {
        rb->setAngularDrag(noseWheelieConfig.noseWheelieDrag);
        // The clamp reaches 1 at 1 m/s, so with the default minimum of 10 m/s speed no longer
        // matters: power 5, or 25 rad/s² of nose-down pitch.
        noseWheeliePower = Mathf::Clamp(speed, 0.0f, 1.0f) * noseWheelieConfig.noseWheelieMultiplier;
        rb->AddTorque(right * (5.0f * noseWheeliePower), ForceMode::Acceleration);
    } else if (isOnNoseWheelie && !controls.noseWheelie) {
        // After the control is released, this torque brings the rear down until the probes no
        // longer report a nose wheelie: -5 * 50 = -250 N·m with the default.
        rb->AddTorque(right * (-5.0f * noseWheelieConfig.noseWheelieBrakeForce), ForceMode::Force);
    }
}

void MotoController::Wheelie() {
    // The front tyre cannot steer off the ground, so the heading is turned by a torque about the
    // body's up axis.
    rb->AddTorque(transform()->up() * (controls.steer * noseWheelieConfig.wheelieAngularMultiplier),
                  ForceMode::Acceleration);
}

void MotoController::BreakWheelie() {
    // Strength and direction come from the throttle: at -1 and a force of 5 the result is +25
    // rad/s², nose down, and at 0 there is no torque.
    rb->AddTorque(transform()->right() * (controls.throttle * -5.0f * noseWheelieConfig.WheelieBrakeForce),
                  ForceMode::Acceleration);
}

// Angle in degrees between the bike's forward and its level heading. It has no sign: 30 degrees up
// and 30 degrees down both give 30.
float MotoController::PitchOf(const Transform& t) {
    Vector3 forward = t.forward();
    Vector3 heading = Quaternion::Euler(0, t.eulerAngles().y, 0) * Vector3::forward();
    float denom = Mathf::Sqrt(forward.sqrMagnitude() * heading.sqrMagnitude());
    if (denom < 1e-15f) return 0;
    // Rounding can carry the quotient just past 1, where acos would return NaN, hence the clamp.
    return std::acos(Mathf::Clamp(Vector3::Dot(forward, heading) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// Adds to the current centre, which does not pile up because OwnerStep sets the centre afresh at
// the start of each step.
void MotoController::AdjustCenterOfMass() { rb->setCenterOfMass(rb->centerOfMass() + CenterOfMassOffset); }

// A wheelie means that the front ray finds nothing within 0.8 m while the rear one does; with both
// wheels up or both down the flag is false. The front ray follows the bike's own down, the rear
// one the world's.
void MotoController::UpdateWheelie() {
    RaycastHit h;
    Vector3 bodyDown = transform()->rotation() * Vector3::down();
    bool a = Physics::Raycast(motoGeometry.fVisualWheel->transform()->position(), bodyDown, h, 0.8f);
    bool b = Physics::Raycast(motoGeometry.rVisualWheel->transform()->position(), Vector3::down(), h, 0.8f);
    isOnWheelie = !a && b;
    frontProbeGrounded = a;
}

// Mirrors UpdateWheelie with the wheels swapped: the lifted wheel is probed along the bike's down,
// the carrying wheel along the world's.
void MotoController::UpdateNoseWheelie() {
    RaycastHit h;
    Vector3 bodyDown = transform()->rotation() * Vector3::down();
    bool a = Physics::Raycast(motoGeometry.rVisualWheel->transform()->position(), bodyDown, h, 0.8f);
    bool b = Physics::Raycast(motoGeometry.fVisualWheel->transform()->position(), Vector3::down(), h, 0.8f);
    isOnNoseWheelie = !a && b;
}

void MotoController::HandleNoseWheelie() {
    float lean = customLeanAxis.value();
    // With the joystick and a dead zone of 0.2, a lean of 0.15 still locks the yaw and 0.25 frees
    // it. Without the joystick the lean must be exactly 0.
    bool freeze = controls.joystick ? (isOnNoseWheelie && -joystickNoseWheelieSensitivity <= lean &&
                                       lean <= joystickNoseWheelieSensitivity)
                                    : (isOnNoseWheelie && lean == 0.0f);
    // Replaces the body's whole set of constraints each frame, so one set elsewhere does not last.
    rb->setConstraints(freeze ? RigidbodyConstraints::FreezeRotationY : RigidbodyConstraints::None);
}

void MotoController::Update() {
    if (!rb || !IsOwner()) return;
    const float dt = Time::deltaTime();
    UpdateWheelie();
    // The owner copies the simulated wheel's rotation, whereas other peers turn the visible wheel
    // from the replicated speed.
    motoGeometry.rVisualWheel->transform()->setRotation(motoGeometry.rPhysicsWheel->transform()->rotation());
    UpdateNoseWheelie();
    HandleNoseWheelie();
    // Raised last, so listeners see this frame's wheelie flags.
    updated.Invoke(dt);
}

}  // namespace game
