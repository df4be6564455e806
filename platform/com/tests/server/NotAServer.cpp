// A shared library that loads fine but exports none of the server functions.
extern "C" int notAServer()
{
    return 42;
}
