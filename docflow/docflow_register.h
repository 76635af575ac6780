#pragma once
// Registers the document-flow engine's classes and mappers. Called once by
// the program and by every test program, in link order.
void registerDocflowModule();
