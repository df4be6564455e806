<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>Tellora</name>
    <message>
        <source>Please restart the program for changes to take effect.</source>
        <translation>Reinicie el programa para que los cambios surtan efecto.</translation>
    </message>
</context>
</TS>
