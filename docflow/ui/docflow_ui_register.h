#pragma once
// Registers the document-flow engine's windows with the form-class registry.
void registerDocflowUiModule();
