#pragma once
// Registers the engine's windows and dialogs; the shell and the tests call it
// after registerDocflowModule.
void registerDocflowUiModule();
