#pragma once
// Registers the reference books' windows with the form-class registry; the
// shell and the tests call it after registerFormsUiModule.
void registerRefbooksUiModule();
