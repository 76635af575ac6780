#pragma once
// Registers the windows of the document-flow engine.
void registerDocflowUiModule();
