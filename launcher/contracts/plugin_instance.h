// The contract between the launcher and a plugin module.
//
// A plugin module is a DLL that exports the factory named by
// PluginFactoryName. The launcher reaches the object the factory returns only
// through these virtual operations, so their order is the binary interface
// every plugin module is compiled against: never reorder, insert or remove one.
#pragma once

class PluginInstance {
public:
    // Prepares the plugin; false stops the launch before run.
    virtual bool init() = 0;
    // Does the plugin's work, synchronously on the launching thread.
    virtual bool run() = 0;
    // Two operations that belong to the plugin and its own hosts. The
    // launcher never calls them; they only hold their places in the table.
    virtual void pluginOperation3() = 0;
    virtual void pluginOperation4() = 0;
    // Receives the host's parameter before init. Not called at all when the
    // host passes 0; the launcher ignores the result.
    virtual bool setParameter(int parameter) = 0;

protected:
    // The object belongs to its module and is never destroyed through this
    // interface; a virtual destructor would also add slots to the table.
    ~PluginInstance() = default;
};

// The factory every plugin module exports under PluginFactoryName, with C
// linkage and the default calling convention. Null when no object can be made.
using PluginFactory = PluginInstance* (*)();

// Spelled exactly so: plugin modules in the field export this name.
inline constexpr const char* PluginFactoryName = "createPlugintInstance";
