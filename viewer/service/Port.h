#pragma once
// A port that nothing has plugged in does nothing: its own class's defaults answer.
namespace viewer::service {

// The plugged port, or a shared do-nothing instance of the port's own class. Ports hold no
// state in their defaults, so the one instance serves every caller.
template <class Port> Port& OrNone(Port* plugged)
{
    static Port none;
    return plugged ? *plugged : none;
}

} // namespace viewer::service
