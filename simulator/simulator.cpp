/*
 * Owns the service's lifetime and routes the host's requests to individual sensors. Install starts
 * a service thread and registers three class factories on it; the objects they make share this
 * simulator's census, failures and directory. Deliver, SetState and Leave look the sensor up by
 * number and run their work through OnService, while the stream calls go to the sensor directly.
 * Uninstall undoes it all in a fixed order and also runs from the destructor.
 */
#include "simulator/simulator.h"

#include "com/identifiers.h"
#include "simulator/simulated_class_factory.h"
#include "simulator/simulated_sensor_collection.h"
#include "simulator/simulated_sensor_manager.h"
#include "simulator/simulated_values.h"
#include "simulator/trace_file.h"

namespace vsn::sim {

Simulator::Simulator() = default;

Simulator::~Simulator() { Uninstall(); }

bool Simulator::installed() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(service_);
}

HRESULT Simulator::Install() {
    std::unique_lock installing(installing_, std::defer_lock);
    if (OnServiceThread()) {
        // From inside a sink: an Uninstall under way may be waiting for this very thread.
        if (!installing.try_lock()) return E_UNEXPECTED;
    } else {
        installing.lock();
    }
    if (installed()) return S_OK;
    HRESULT status = S_OK;
    std::shared_ptr<ServiceThread> service = ServiceThread::Start(status);
    if (!service) return status;
    // Run returning false means the registration did not run, which `status` alone would not show.
    // A failed registration has already revoked its own cookies, so stopping the thread is the
    // only cleanup left.
    if (!service->Run([&] { status = RegisterClassObjects(); })) status = E_UNEXPECTED;
    if (FAILED(status)) {
        service->Stop();
        return status;
    }
    std::lock_guard lock(mutex_);
    service_ = std::move(service);
    return S_OK;
}

void Simulator::Uninstall() {
    std::unique_lock installing(installing_, std::defer_lock);
    if (OnServiceThread()) {
        // From inside a sink: an Uninstall under way may be waiting for this very thread.
        if (!installing.try_lock()) return;
    } else {
        installing.lock();
    }
    // Taking the handle out first makes installed() false and sends later OnService work to the
    // calling thread. The steps below run even when nothing was installed, so sensors and
    // requested failures are still forgotten.
    std::shared_ptr<ServiceThread> service;
    {
        std::lock_guard lock(mutex_);
        service = std::move(service_);
    }
    std::vector<ComPtr<SimulatedSensor>> sensors;
    {
        std::lock_guard lock(adding_);
        sensors = sensors_->TakeAll();
    }
    for (const ComPtr<SimulatedSensor>& sensor : sensors) {
        sensor->StopStream();
        sensor->DetachSink();
    }
    // On a service thread, Run would wait for the very thread it is called on, so the revoking is
    // done directly; the same fallback serves when Run cannot run the work. It has to come before
    // Stop, which ends the thread.
    if (service) {
        // Revoked in the apartment that registered them.
        if (OnServiceThread() || !service->Run([this] { RevokeClassObjects(); })) RevokeClassObjects();
        service->Stop();
    }
    failures_->Clear();
    // Unlocked by hand because `sensors` is declared after `installing` and would otherwise be
    // destroyed while that lock is still held.
    installing.unlock();
    sensors.clear();  // outside every lock: a last release destroys a sensor
}

HRESULT Simulator::RegisterClassObjects() {
    try {
        const struct {
            const CLSID& clsid;
            Call creation;
            SimulatedClassFactory::Maker maker;
        } classes[] = {
            {VSN_CLSID_SensorManager, Call::CreateSensorManager,
             MakerOf<SimulatedSensorManager>(census_, failures_, sensors_)},
            {VSN_CLSID_SensorCollection, Call::CreateSensorCollection,
             MakerOf<SimulatedSensorCollection>(census_, failures_)},
            {VSN_CLSID_PortableDeviceValues, Call::CreatePortableDeviceValues,
             MakerOf<SimulatedValues>(census_, failures_)},
        };
        for (const auto& entry : classes) {
            // CoRegisterClassObject takes a reference of its own; CoRevokeClassObject gives it back.
            ComPtr<SimulatedClassFactory> factory =
                MakeComObject<SimulatedClassFactory>(census_, failures_, entry.creation, entry.maker);
            // Room is made before registering so that push_back cannot throw afterwards; a throw
            // there would lose the cookie and leave the class object registered for good.
            cookies_.reserve(cookies_.size() + 1);
            DWORD cookie = 0;
            const HRESULT status =
                CoRegisterClassObject(entry.clsid, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
            if (FAILED(status)) {
                // Undoes the entries already registered: if the third fails, the first two are
                // revoked and `cookies_` ends empty.
                RevokeClassObjects();
                return status;
            }
            cookies_.push_back(cookie);
        }
        return S_OK;
    } catch (...) {
        RevokeClassObjects();
        return E_OUTOFMEMORY;
    }
}

// Clearing the list makes a second call harmless. Callers hold `installing_`.
void Simulator::RevokeClassObjects() {
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    cookies_.clear();
}

std::int32_t Simulator::AddAccelerometer(AccelerometerDescription description) {
    try {
        // Held from NextNumber through Add, and also by Uninstall around TakeAll, so the directory
        // is not emptied between the two.
        std::lock_guard lock(adding_);  // two adds never share a number
        const std::int32_t number = sensors_->NextNumber();
        sensors_->Add(MakeComObject<SimulatedSensor>(census_, failures_, number, std::move(description)));
        return number;
    } catch (...) {
        return 0;
    }
}

ComPtr<SimulatedSensor> Simulator::Find(std::int32_t number) const { return sensors_->Find(number); }

// Copies the handle under the lock but runs the work without it, so a sink may call back into the
// simulator. On a service thread `service` stays null and the work runs in place. Callers capture
// locals by reference, so this must not return before the work is done.
void Simulator::OnService(const std::function<void()>& work) {
    std::shared_ptr<ServiceThread> service;
    if (!OnServiceThread()) {
        std::lock_guard lock(mutex_);
        service = service_;
    }
    if (!service || !service->Run(work)) work();
}

bool Simulator::Deliver(std::int32_t number, const Acceleration& reading) {
    const ComPtr<SimulatedSensor> sensor = Find(number);
    if (!sensor) return false;
    bool delivered = false;
    OnService([&] { delivered = sensor->Deliver(reading); });
    return delivered;
}

bool Simulator::SetState(std::int32_t number, SensorState state) {
    const ComPtr<SimulatedSensor> sensor = Find(number);
    // Checked up front because the result does not come from ChangeState, unlike in Deliver and
    // Leave, where the sensor's own answer is returned.
    if (!sensor || sensor->left()) return false;
    OnService([&] { sensor->ChangeState(state); });
    return true;
}

bool Simulator::Leave(std::int32_t number) {
    const ComPtr<SimulatedSensor> sensor = Find(number);
    if (!sensor) return false;
    bool left = false;
    OnService([&] { left = sensor->Leave(); });
    return left;
}

bool Simulator::StreamGravity(std::int32_t number) {
    const ComPtr<SimulatedSensor> sensor = Find(number);
    if (!sensor) return false;
    try {
        return sensor->StartStream(MakeGravitySource(static_cast<std::uint32_t>(number)));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool Simulator::StreamTrace(std::int32_t number, const char* path, bool loop, std::string& problem) {
    // Cleared first so that false with an empty `problem` points to the sensor or the arguments
    // and not to the file. The sensor is checked before the file is read.
    problem.clear();
    const ComPtr<SimulatedSensor> sensor = Find(number);
    if (!sensor || path == nullptr || sensor->left()) return false;
    Trace trace;
    if (!ReadTrace(path, trace, problem)) return false;
    return sensor->StartStream(MakeTraceSource(std::move(trace), loop));
}

bool Simulator::Streaming(std::int32_t number) const {
    const ComPtr<SimulatedSensor> sensor = Find(number);
    return sensor && sensor->streaming();
}

// True means the sensor exists, not that a stream was running.
bool Simulator::StopStream(std::int32_t number) {
    const ComPtr<SimulatedSensor> sensor = Find(number);
    if (!sensor) return false;
    sensor->StopStream();
    return true;
}

}  // namespace vsn::sim
