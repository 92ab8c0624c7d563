#pragma once

#include <stdexcept>

// Failures of the text catalogs.
class TextError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A catalog's data is malformed, or disagrees with the compiled accessors.
class CatalogError : public TextError
{
public:
    using TextError::TextError;
};

// A key that the catalog does not hold.
class UnknownTextKey : public TextError
{
public:
    using TextError::TextError;
};

// A parameterised text asked for without one of its parameters.
class MissingTextParameter : public TextError
{
public:
    using TextError::TextError;
};

// TranslationProvider::of with no provider above the object.
class MissingTranslationProvider : public TextError
{
public:
    using TextError::TextError;
};
