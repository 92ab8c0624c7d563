#pragma once

// Temporary stand-in, following the models contract, until the models layer lands.

#include <stdexcept>

class ModelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ModelTypeError : public ModelError
{
public:
    using ModelError::ModelError;
};

class ModelStateError : public ModelError
{
public:
    using ModelError::ModelError;
};

class ModelArgumentError : public ModelError
{
public:
    using ModelError::ModelError;
};

class ModelRangeError : public ModelError
{
public:
    using ModelError::ModelError;
};
