#pragma once
// The decoder console, as the menus, the start-up and the shutdown see it.
namespace viewer::decoder {

class DecoderConsole {
public:
    enum class ConsoleState { NotLoaded, Running, ShuttingDown };

    virtual ~DecoderConsole() = default;
    virtual void OpenDecoderConsole() { }
    virtual ConsoleState DecoderConsoleState() { return ConsoleState::NotLoaded; }
    virtual void ForceDecoderConsoleShutdown() { }
};

} // namespace viewer::decoder
