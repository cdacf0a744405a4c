#pragma once
// What the control host needs of the kernel control until it exists: the two calls made
// at unload. The kernel's events reach the host through Form_COM's Drumvane_* handlers,
// which the kernel's adapter calls on the user-interface thread.
namespace viewer::device {

class KernelControl {
public:
    virtual ~KernelControl() = default;
    virtual void Shutdown() = 0; // stops and frees all connections
    virtual void IM_Release() = 0; // frees the analytics engine
};

} // namespace viewer::device
