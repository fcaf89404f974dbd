#include "afx_string.h"

#include <stdlib.h>
#include <string.h>

#include "afx_exception.h"

namespace {

char* Allocate(size_t bytes) {
    char* data = static_cast<char*>(malloc(bytes));
    if (!data) throw CMemoryException();
    return data;
}

}  // namespace

CString::CString(const char* text) {
    if (text) Append(text, static_cast<int>(strlen(text)));
}

CString::CString(const char* text, int length) {
    Append(text, length);
}

CString::CString(const CString& other) {
    Append(other.m_data, other.m_length);
}

CString::CString(CString&& other) noexcept : m_data(other.m_data), m_length(other.m_length) {
    other.m_data = nullptr;
    other.m_length = 0;
}

CString::~CString() {
    free(m_data);
}

CString& CString::operator=(const CString& other) {
    if (this != &other) {
        CString copy(other);
        *this = static_cast<CString&&>(copy);
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        free(m_data);
        m_data = other.m_data;
        m_length = other.m_length;
        other.m_data = nullptr;
        other.m_length = 0;
    }
    return *this;
}

CString& CString::operator+=(const CString& other) {
    Append(other.m_data, other.m_length);
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text) Append(text, static_cast<int>(strlen(text)));
    return *this;
}

CString CString::Left(int count) const {
    if (count < 0) count = 0;
    return CString(m_data, count < m_length ? count : m_length);
}

CString CString::Mid(int first) const {
    if (first < 0) first = 0;
    return first < m_length ? CString(m_data + first, m_length - first) : CString();
}

char* CString::GetBuffer() {
    if (!m_data) {
        m_data = Allocate(1);
        m_data[0] = '\0';
    }
    return m_data;
}

char* CString::GetBufferSetLength(int length) {
    if (length < 0) length = 0;
    char* data = Allocate(static_cast<size_t>(length) + 1);
    data[length] = '\0';
    free(m_data);
    m_data = data;
    m_length = length;
    return m_data;
}

void CString::Append(const char* text, int length) {
    if (length <= 0) return;
    char* data = Allocate(static_cast<size_t>(m_length) + static_cast<size_t>(length) + 1);
    if (m_length) memcpy(data, m_data, static_cast<size_t>(m_length));
    memcpy(data + m_length, text, static_cast<size_t>(length));
    data[m_length + length] = '\0';
    free(m_data);
    m_data = data;
    m_length += length;
}

CString operator+(const CString& left, const CString& right) {
    CString result(left);
    result += right;
    return result;
}

CString operator+(const CString& left, const char* right) {
    CString result(left);
    result += right;
    return result;
}

bool operator==(const CString& left, const char* right) {
    return strcmp(left, right ? right : "") == 0;
}

bool operator==(const CString& left, const CString& right) {
    return left.m_length == right.m_length && strcmp(left, right) == 0;
}
