// A library that loads but lacks the module's entry point: it offers a
// function of another name.
extern "C" __attribute__((visibility("default"))) int albinate_gtk_module_of_another_name()
{
    return 0;
}
