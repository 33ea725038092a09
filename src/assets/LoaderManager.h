#pragma once
#include <memory>

#include "assets/ILoader.h"
#include "core/SingleTon.h"

class LoaderManager : public SingleTon<LoaderManager> {
public:
    // The active loader; empty until the launch installs one.
    std::unique_ptr<ILoader> loader;

    // Installs `loader` and runs its set-up routine on the launch component.
    void Init(std::unique_ptr<ILoader> newLoader);
};
